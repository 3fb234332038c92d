// Exclusive use of a stored query or view, and the order in which the search takes its locks:
//
//   a Gate_Pass
//   a view table's mutex
//   Query_Table_Mutex
//   a query's mutex, before that of the query which restricts it
//   a query's reuse_mutex, or a view's mutex, or Cur_Pack_Sem
//   a file's mutex
//   Summary_Sem
//
// Nobody waits at the gate while holding any of the others, and the roll-over takes none of the
// tables' or objects' mutexes: the closed gate is all that it needs. Create_Query sees to it that
// queries never restrict one another in a circle.
//
// Nothing keeps a search of the current pack apart from the storing of a story.
#pragma once

#include "storage/query_gate.h"
#include "storage/tables/stored_objects.h"

namespace karvelon {

template <class Object>
bool Is_Owner(u16 user, const std::vector<Object>& table, u16 slot) {
  return user < MAX_USERS && slot < table.size() && table[slot].owner == user;
}

// A pass and the mutex of one object. It tests false when the slot is not that owner's.
template <class Object>
class Held_Object {
 public:
  Held_Object(std::vector<Object>& table, u16 slot, u16 owner,
              Gate_Pass::Kind kind = Gate_Pass::FOREGROUND)
      : pass_(kind) {
    // Another user's mutex has no place in the order, and the slot may change hands in the wait.
    if (!Is_Owner(owner, table, slot)) return;
    lock_ = std::unique_lock(table[slot].mutex);
    if (Is_Owner(owner, table, slot)) object_ = &table[slot];
  }

  explicit operator bool() const { return object_ != nullptr; }
  Object& operator*() const { return *object_; }
  Object* operator->() const { return object_; }

 private:
  Gate_Pass pass_;
  std::unique_lock<Mutex> lock_;
  Object* object_ = nullptr;
};

}  // namespace karvelon

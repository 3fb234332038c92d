/*
 * Counts the threads that read the packs and lets one thread shut them all out. Gate_Pass waits
 * until the gate is open and, for a background query, until few enough others run; Closed_Gate
 * first bars newcomers, then waits for the count to reach 0. Both destructors wake the waiters,
 * which test their conditions again.
 */
#include "storage/query_gate.h"

#include <cassert>
#include <condition_variable>

namespace karvelon {
namespace {

Mutex Query_Gate_Sem;  // held by whoever has closed the gate

std::mutex Query_Count_Sem;  // guards the next three
bool Gate_Closed = false;
int Threads_Inside = 0;
int Running_Queries = 0;  // those of them that are background queries
std::condition_variable Gate_Changed;

thread_local int Own_Passes = 0;

}  // namespace

Gate_Pass::Gate_Pass(Kind kind) : kind_(kind) {
  // A nested pass must not wait: with the gate closing, the thread would be waiting for itself to
  // leave.
  if (Own_Passes++ != 0) return;
  std::unique_lock lock(Query_Count_Sem);
  Gate_Changed.wait(lock, [&] {
    return !Gate_Closed && (kind == FOREGROUND || Running_Queries <= Max_Running_Queries);
  });
  ++Threads_Inside;
  if (kind == BACKGROUND_QUERY) ++Running_Queries;
}

Gate_Pass::~Gate_Pass() {
  if (--Own_Passes != 0) return;
  const std::scoped_lock lock(Query_Count_Sem);
  --Threads_Inside;
  if (kind_ == BACKGROUND_QUERY) --Running_Queries;
  Gate_Changed.notify_all();
}

bool Is_Gate_Closed() {
  const std::scoped_lock lock(Query_Count_Sem);
  return Gate_Closed;
}

Closed_Gate::Closed_Gate() : lock_(Query_Gate_Sem) {
  assert(Own_Passes == 0);
  ++Own_Passes;
  std::unique_lock lock(Query_Count_Sem);
  Gate_Closed = true;
  Gate_Changed.wait(lock, [] { return Threads_Inside == 0; });
}

Closed_Gate::~Closed_Gate() {
  --Own_Passes;
  const std::scoped_lock lock(Query_Count_Sem);
  Gate_Closed = false;
  Gate_Changed.notify_all();
}

}  // namespace karvelon

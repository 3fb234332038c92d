// Memory of a search's own for a read to fill. A read may take much of an index, more than the
// stack of a caller's thread may hold, and searches run at once, so they share no buffer.
#pragma once

#include <memory>
#include <span>

#include "storage/tables/memory.h"

namespace karvelon {

template <class T>
class Read_Room {
 public:
  // DB_NO_MEMORY when there is none. The room is not cleared: that cost a search a tenth of its
  // time, and the read fills it.
  [[nodiscard]] int Allocate(size_t count) {
    return Allocating_Quietly([&] {
      entries_ = std::make_unique_for_overwrite<T[]>(count);
      count_ = count;
    });
  }
  std::span<T> Entries() const { return {entries_.get(), count_}; }

 private:
  std::unique_ptr<T[]> entries_;
  size_t count_ = 0;
};

}  // namespace karvelon

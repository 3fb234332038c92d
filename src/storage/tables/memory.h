// The allocations of the database in memory. A table is allocated at its full capacity when the
// database is opened, and kept until the process ends.
#pragma once

#include <new>
#include <vector>

#include "platform/host/bytes.h"
#include "storage/status.h"

namespace karvelon {

// Changed only while the database is opened, and by the roll-over.
inline long Db_Mem_Bytes = 0;

// Allocates a zero-filled table and counts it. Call it within Allocating.
template <class T>
void Alloc_Table(std::vector<T>& table, size_t count) {
  table = std::vector<T>(count);
  Db_Mem_Bytes += static_cast<long>(count * sizeof(T));
}

// The same for tables that run in parallel.
void Alloc_Tables(size_t count, auto&... tables) { (Alloc_Table(tables, count), ...); }

// Runs `allocate`, and gives DB_NO_MEMORY when memory runs out. It leaves db_errno alone, for the
// readers that give their reason as their result.
[[nodiscard]] int Allocating_Quietly(auto allocate) {
  try {
    allocate();
    return DB_OK;
  } catch (const std::bad_alloc&) {
    return DB_NO_MEMORY;
  }
}

// The same, as DB_FAILED with db_errno set.
[[nodiscard]] int Allocating(auto allocate) {
  const int rc = Allocating_Quietly(allocate);
  return rc == DB_OK ? DB_OK : Fail(rc);
}

// A table of rows whose width is known only once the database is open, back to back as in a file.
template <class T>
class Rows {
 public:
  void Allocate(size_t rows, size_t width) {
    Alloc_Table(cells_, rows * width);
    width_ = width;
  }

  std::span<T> operator[](size_t row) { return Range(row, 1); }
  std::span<T> Range(size_t first, size_t rows) {
    return All().subspan(first * width_, rows * width_);
  }
  std::span<T> All() { return cells_; }

 private:
  std::vector<T> cells_;
  size_t width_ = 0;
};

}  // namespace karvelon

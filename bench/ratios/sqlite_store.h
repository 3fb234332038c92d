// The yardstick: the same stories in SQLite, as one FTS5 table with stemming and positions.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <span>
#include <string>

#include "support/stories/story.h"

namespace karvelon::bench {

// Syncs are as SQLite comes: a commit is on disk when it returns. A failure throws.
class Sqlite_Store {
 public:
  explicit Sqlite_Store(const std::string& file);

  // Into a new database, in one transaction.
  void Store(std::span<const test::Story> stories);
  void Back_Up_To(const std::string& file);

  // Merges the index into the form that is fastest to search, and lets the cache hold all of it.
  void Prepare_For_Queries();
  size_t Count_Matches(const std::string& expression);

 private:
  using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

  void Expect(int wanted, int rc) const;
  void Execute(const char* sql);
  Statement Prepare(const char* sql);

  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db_{nullptr, sqlite3_close};
  Statement count_{nullptr, sqlite3_finalize};
};

}  // namespace karvelon::bench

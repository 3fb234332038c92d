/*
 * Keeps stories in an SQLite full-text table, copies the database to a second file and counts the
 * matches of a query. Store must come first, since it creates the table, and Prepare_For_Queries
 * must come before Count_Matches, since it makes the statement that the count runs. Result codes
 * go through Expect, which throws with the connection's own message.
 */
#include "ratios/sqlite_store.h"

#include <stdexcept>

namespace karvelon::bench {
namespace {

// SQLITE_STATIC means that SQLite keeps the pointer and copies nothing, so the text must stay
// unchanged until the statement has been stepped.
int Bind(sqlite3_stmt* statement, int place, const std::string& text) {
  return sqlite3_bind_text(statement, place, text.data(), static_cast<int>(text.size()),
                           SQLITE_STATIC);
}

}  // namespace

Sqlite_Store::Sqlite_Store(const std::string& file) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open(file.c_str(), &db);
  // SQLite can hand back a connection even when the open fails. Owning it first lets Expect read
  // its message and still has it closed.
  db_.reset(db);
  Expect(SQLITE_OK, rc);
}

void Sqlite_Store::Store(std::span<const test::Story> stories) {
  Execute(
      "BEGIN;"
      "CREATE VIRTUAL TABLE stories USING fts5("
      "  headline, body, tickers, subjects, date UNINDEXED, tokenize = porter, detail = full)");
  const Statement insert = Prepare("INSERT INTO stories VALUES (?, ?, ?, ?, ?)");
  for (const test::Story& story : stories) {
    // Parameters count from 1: the four texts take places 1 to 4 and the date takes 5.
    int place = 0;
    for (const std::string* text :
         {&story.headline, &story.body, &story.tickers, &story.subjects}) {
      Expect(SQLITE_OK, Bind(insert.get(), ++place, *text));
    }
    Expect(SQLITE_OK, sqlite3_bind_int64(insert.get(), ++place, story.time.Date()));
    Expect(SQLITE_DONE, sqlite3_step(insert.get()));
    sqlite3_reset(insert.get());
  }
  Execute("COMMIT");
}

void Sqlite_Store::Back_Up_To(const std::string& file) {
  // A negative number copies all that remains in one step, so success is SQLITE_DONE and not
  // SQLITE_OK.
  constexpr int ALL_PAGES = -1;
  const Sqlite_Store copy(file);
  sqlite3_backup* backup = sqlite3_backup_init(copy.db_.get(), "main", db_.get(), "main");
  const int rc = backup != nullptr ? sqlite3_backup_step(backup, ALL_PAGES) : SQLITE_ERROR;
  sqlite3_backup_finish(backup);
  // SQLite records a backup's errors on the destination's connection, so the copy is the one to
  // ask.
  copy.Expect(SQLITE_DONE, rc);
}

// A negative cache_size is in KiB, so this one allows 256 MiB.
void Sqlite_Store::Prepare_For_Queries() {
  // The exclusive lock spares every query the calls that take and release a shared one.
  Execute(
      "PRAGMA cache_size = -262144; PRAGMA locking_mode = EXCLUSIVE;"
      "INSERT INTO stories(stories) VALUES ('optimize')");
  count_ = Prepare("SELECT count(*) FROM stories WHERE stories MATCH ?");
}

size_t Sqlite_Store::Count_Matches(const std::string& expression) {
  Expect(SQLITE_OK, Bind(count_.get(), 1, expression));
  // A count gives one row even when nothing matches, so any other result is an error, such as a
  // malformed expression.
  Expect(SQLITE_ROW, sqlite3_step(count_.get()));
  const size_t count = sqlite3_column_int64(count_.get(), 0);
  sqlite3_reset(count_.get());
  return count;
}

void Sqlite_Store::Expect(int wanted, int rc) const {
  if (rc != wanted) throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_.get()));
}

void Sqlite_Store::Execute(const char* sql) {
  Expect(SQLITE_OK, sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr));
}

Sqlite_Store::Statement Sqlite_Store::Prepare(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  // A failed prepare leaves the statement null, so there is nothing to release when Expect throws.
  Expect(SQLITE_OK, sqlite3_prepare_v2(db_.get(), sql, -1, &statement, nullptr));
  return {statement, sqlite3_finalize};
}

}  // namespace karvelon::bench

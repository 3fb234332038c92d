// The library's result codes. They are printed and logged as numbers, so the numbers stay.
#pragma once

namespace karvelon {

enum Db_Status : int {
  DB_OK = 0,
  DB_FAILED = -1,  // the reason is in db_errno, or there is no closer one
  DB_FILE_MISSING = -1,
  DB_NO_MEMORY = -2,
  DB_WRONG_VERSION = -3,
  DB_READ_FAILED = -4,  // also: what was read is damaged
  DB_WRITE_FAILED = -5,
  DB_PACK_FULL = -6,
  DB_OPEN_FAILED = -8,
  DB_BAD_SETUP = -10,  // the directories or the subject file; also a story outside the text area
  DB_DUPLICATE_KEY = -10,  // two slots of the global dictionary hold the same symbol or word
  DB_INCONSISTENT = -11,   // the global dictionary, or a pack that is being converted
  DB_OUT_OF_RANGE = -18,
  DB_TOO_LONG = -19,
  DB_TABLE_FULL = -19,  // of stored queries or views
  DB_NO_THREAD = -20,
  DB_DUPLICATE_FILE = -21,
  DB_BACKUP_WRITE_FAILED = -105,
  DB_BACKUP_OPEN_FAILED = -108,
};

// Why a function gave DB_FAILED. A success does not clear it.
inline int db_errno = 0;

[[nodiscard]] inline int Fail(int reason) {
  db_errno = reason;
  return DB_FAILED;
}

constexpr bool Is_Backup_Failure(int rc) {
  return rc == DB_BACKUP_WRITE_FAILED || rc == DB_BACKUP_OPEN_FAILED;
}

// A failure of the Backup's copy is dealt with where it happens (Disown_On_Backup, in transfer.h),
// so a call whose work Main holds has succeeded.
constexpr int Main_Result(int rc) { return Is_Backup_Failure(rc) ? DB_OK : rc; }

// Main is never left short for the Backup's sake. A call of several steps goes on past a failure of
// the Backup's copy, unless a failure of Main's ends the call first: a pack left half saved on Main
// would be emptied by the next open.
class Backup_Failure {
 public:
  // Gives a failure of Main's, and otherwise 0, keeping the Backup's first failure.
  [[nodiscard]] int Of_Main(int rc) {
    if (Is_Backup_Failure(rc) && first_ == DB_OK) first_ = rc;
    return Main_Result(rc);
  }

  [[nodiscard]] int First() const { return first_; }

 private:
  int first_ = DB_OK;
};

}  // namespace karvelon

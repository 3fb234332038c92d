/*
 * Locates and reads the status file of a clean-up, and tells a file that is absent or short from
 * one that exists but cannot be read, which may hide a repair under way.
 */
#include "storage/files/cleanup_status.h"

#include <cerrno>

namespace karvelon {

bool Found_Status::Is_Usable() const {
  if (kind != WHOLE || status.first_pack >= npacks || status.last_pack >= npacks) return false;
  if (status.phase != PHASE_REQUESTED) return true;
  // On a ring of 8, packs 6 to 1 are 4 packs; a restart at pack 0 lies 2 after the first, so it is
  // covered.
  return status.live_pack < npacks && status.restart_pack < npacks &&
         status.Covers(status.restart_pack);
}

std::string Cleanup_Status_Dir(Database db) {
  return Db_Dirs[db].empty() ? "" : Db_Dirs[db].front();
}

std::string Cleanup_Status_Path(Database db) {
  return Cleanup_Status_Dir(db) + CLEANUP_STATUS_FILE;
}

Found_Status Read_Cleanup_Status(Database db) {
  const File file(Cleanup_Status_Path(db), Open_Mode::Read);
  if (!file) return {errno == ENOENT ? Found_Status::VOID : Found_Status::UNREADABLE, {}};

  CLEANUP_STATUS status{};
  if (!Fread(file, Bytes_Of(status), 0)) {
    const std::optional<u64> size = file.Size();
    return {size && *size < sizeof status ? Found_Status::VOID : Found_Status::UNREADABLE, {}};
  }
  return {Found_Status::WHOLE, status};
}

}  // namespace karvelon

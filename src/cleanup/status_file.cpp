#include "cleanup/status_file.h"

#include <cerrno>

#include "ingest/parse/headline_check.h"
#include "platform/log.h"
#include "storage/files/file_set.h"
#include "storage/status.h"

namespace karvelon {
namespace {

// The current directory, when the INI file has named no database.
std::string Status_Dir() { return Db_Dirs[MAIN_DB].empty() ? "" : Db_Dirs[MAIN_DB].front(); }

std::string Status_Path() { return Status_Dir() + "CLSTATUS.DAT"; }

int Overwrite_Status(const CLEANUP_STATUS& status) {
  File file(Status_Path(), Open_Mode::Update);
  if (!file) return DB_OPEN_FAILED;
  // The requester need not have synced the directory, and a power cut could take the file away.
  const bool durable = Fwrite(file, Bytes_Of(status), 0) && file.Sync() && file.Close() &&
                       Sync_Directory(Status_Dir());
  return durable ? DB_OK : DB_WRITE_FAILED;
}

}  // namespace

bool Found_Status::Is_Usable() const {
  if (kind != WHOLE || status.first_pack >= npacks || status.last_pack >= npacks) return false;
  if (status.phase != PHASE_REQUESTED) return true;
  return status.live_pack < npacks && status.restart_pack < npacks &&
         status.Covers(status.restart_pack);
}

Found_Status Read_Status_File() {
  const std::string path = Status_Path();
  const File file(path, Open_Mode::Read);
  if (!file) return {errno == ENOENT ? Found_Status::VOID : Found_Status::UNREADABLE, {}};

  CLEANUP_STATUS status{};
  if (!Fread(file, Bytes_Of(status), 0)) {
    const std::optional<u64> size = file.Size();
    return {size && *size < sizeof status ? Found_Status::VOID : Found_Status::UNREADABLE, {}};
  }
  Cutoff_Date = status.cutoff_date;
  return {Found_Status::WHOLE, status};
}

int Write_Status_File(const CLEANUP_STATUS& status) {
  const int rc = Overwrite_Status(status);
  if (rc != DB_OK) Log_Error("cannot write to status file");
  return rc;
}

void Cleanup_Finish() {
  // The operator must hear of a leftover: the next start would repeat its copy over newer stories.
  const std::string path = Status_Path();
  if (!Remove_File(path) || !Sync_Directory(Status_Dir())) {
    Log_Error("cannot remove status file " + path);
  }
  Log_Msg("***************  Cleanup Finished  **************");
}

}  // namespace karvelon

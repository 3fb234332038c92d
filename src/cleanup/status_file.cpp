#include "cleanup/status_file.h"

#include "ingest/parse/headline_check.h"
#include "platform/log.h"
#include "storage/files/file_set.h"
#include "storage/status.h"

namespace karvelon {
namespace {

int Overwrite_Status(const CLEANUP_STATUS& status) {
  File file(Cleanup_Status_Path(), Open_Mode::Update);
  if (!file) return DB_OPEN_FAILED;
  // The requester need not have synced the directory, and a power cut could take the file away.
  const bool durable = Fwrite(file, Bytes_Of(status), 0) && file.Sync() && file.Close() &&
                       Sync_Directory(Cleanup_Status_Dir());
  return durable ? DB_OK : DB_WRITE_FAILED;
}

}  // namespace

Found_Status Read_Status_File() {
  const Found_Status found = Read_Cleanup_Status();
  if (found.kind == Found_Status::WHOLE) Cutoff_Date = found.status.cutoff_date;
  return found;
}

int Write_Status_File(const CLEANUP_STATUS& status) {
  const int rc = Overwrite_Status(status);
  if (rc != DB_OK) Log_Error("cannot write to status file");
  return rc;
}

void Cleanup_Finish() {
  // The operator must hear of a leftover: the next start would repeat its copy over newer stories.
  const std::string path = Cleanup_Status_Path();
  if (!Remove_File(path) || !Sync_Directory(Cleanup_Status_Dir())) {
    Log_Error("cannot remove status file " + path);
  }
  Log_Cleanup_Finished();
}

void Log_Cleanup_Finished() { Log_Msg("***************  Cleanup Finished  **************"); }

}  // namespace karvelon

#include "cleanup/copying/backup_or_recover.h"

#include <array>
#include <tuple>

#include "cleanup/copying/copy_database.h"
#include "platform/host/console.h"
#include "platform/log.h"
#include "storage/files/copy_buffer.h"
#include "storage/files/db_files.h"
#include "storage/status.h"

namespace karvelon {
namespace {

constexpr u16 COPY_ITEMS = 63;
constexpr u16 COPY_ITEM_SIZE = 1024;

// Not borrowed from the library's tables: a recovery runs even when they could not be loaded.
std::array<u8, size_t{COPY_ITEMS} * COPY_ITEM_SIZE> Chunk;

int Recover(Pack_Range range) {
  std::ignore = Close_Db_Files();  // a write that this loses is about to be undone anyway
  Log_Msg("Recover Begins");
  return Copy_Database(BACKUP_DB, MAIN_DB, range);
}

int Back_Up(Pack_Range range) {
  if (const int rc = Close_Db_Files()) return rc;
  Log_Msg("Backup Begins");
  return Copy_Database(MAIN_DB, BACKUP_DB, range);
}

}  // namespace

int Backup_Or_Recover(const CLEANUP_STATUS& status) {
  if (status.phase == PHASE_REQUESTED) return DB_OK;
  Set_Copy_Buffer(Chunk, COPY_ITEMS, COPY_ITEM_SIZE);
  const int rc = status.phase == PHASE_REBUILDING ? Recover(status) : Back_Up(status);
  if (rc != DB_OK) Ask_For_Copy(status, rc);
  return rc;
}

void Ask_For_Copy(const CLEANUP_STATUS& status, int rc) {
  const bool recover = status.phase == PHASE_REBUILDING;
  Log_Msg(Format("Please recover Database %s backup, rc=%d", recover ? "from" : "to", rc),
          "FATAL ERROR");
  Print("------------- HIT ANY KEY TO CONINUE ---------------\n");
  Wait_For_Input();
}

}  // namespace karvelon

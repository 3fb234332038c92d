/*
 * Reads and replaces small files of tables laid back to back. Write_Map_File first moves a lone
 * second file into the primary's place, then fills a new second file and renames it over the
 * primary. Read_Map_File tries the primary, then the second. Both hold the map's mutex throughout,
 * so a read through the same Map_File never meets a replacement half done.
 */
#include "bitmaps/map_files.h"

#include "platform/host/console.h"
#include "platform/host/file.h"
#include "platform/log.h"
#include "storage/status.h"

namespace karvelon {
namespace {

File Open_For_Reading(const Map_File& map) {
  if (File primary{map.primary, Open_Mode::Read}) return primary;
  Log_Msg(Format("Cannot Open primary %s file for read, using backup", map.name_at_open),
          map.warning_level);
  if (File second{map.second, Open_Mode::Read}) return second;
  Log_Msg(Format("Cannot Open backup %s file for read, using CM copy", map.name_at_open),
          map.warning_level);
  return {};
}

int Write_Failed(const Map_File& map, const Map_Table& table) {
  Log_Error(Format("Cannot write %s to %s file", table.name, map.name_in_transfer));
  return DB_WRITE_FAILED;
}

// A second file without a primary is the only copy, and must not be emptied.
bool Vacate_Second_File(const Map_File& map) {
  // With a primary in place the second file is only a leftover and may be overwritten.
  if (Path_Exists(map.primary) || !File(map.second, Open_Mode::Read)) return true;
  return Rename_File(map.second, map.primary);
}

int Fill_And_Install(const Map_File& map, File second) {
  u64 offset = 0;
  for (const Map_Table& table : map.tables) {
    if (!Fwrite(second, table.bytes, offset)) return Write_Failed(map, table);
    offset += table.bytes.size();
  }
  // The order matters: the data is synced before the rename makes it the primary, and the
  // directory sync then makes the rename itself last. A failed sync or close stops the chain with
  // the old primary untouched.
  const bool installed =
      second.Sync() && second.Close() && Rename_File(map.second, map.primary) && Sync_Directory("");
  return installed ? DB_OK : Write_Failed(map, map.tables.back());
}

}  // namespace

int Read_Map_File(Map_File& map) {
  const Lock lock(map.mutex);
  const File file = Open_For_Reading(map);
  if (!file) return DB_OPEN_FAILED;
  u64 offset = 0;
  for (const Map_Table& table : map.tables) {
    if (!Fread(file, table.bytes, offset)) {
      Log_Error(Format("Cannot read %s from %s file", table.name, map.name_in_transfer));
      return DB_READ_FAILED;
    }
    offset += table.bytes.size();
  }
  return DB_OK;
}

int Write_Map_File(Map_File& map) {
  const Lock lock(map.mutex);
  if (!Vacate_Second_File(map)) return Write_Failed(map, map.tables.back());
  File second(map.second, Open_Mode::Create);
  if (!second) {
    Log_Error(Format("Cannot Open %s file for write", map.name_at_open));
    return DB_OPEN_FAILED;
  }
  const int rc = Fill_And_Install(map, std::move(second));
  // If there was no primary yet, a partial second file left here would be opened by the next
  // reader.
  if (rc != DB_OK) std::ignore = Remove_File(map.second);
  return rc;
}

}  // namespace karvelon

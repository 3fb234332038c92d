/*
 * Moves regions between two databases, keeping an array of open files for each side. A file is
 * opened on first use, the source's for reading and the destination's for update, and later calls
 * reuse it. Make_Durable belongs at the end, since it closes the destination's files.
 */
#include "cleanup/copying/file_pairs.h"

#include "platform/host/console.h"
#include "platform/log.h"
#include "storage/files/copy_buffer.h"
#include "storage/status.h"

namespace karvelon {
namespace {

int Failed_Transfer(int rc, Db_File file, size_t item_size, u16 items, u64 offset) {
  Log_Error(Format("%s() failed for file %u, size=%zu, n=%u, offset=%ld",
                   rc == DB_READ_FAILED ? "Fread" : "Fwrite", file, item_size, items,
                   static_cast<long>(offset)));
  return rc;
}

}  // namespace

int File_Pairs::Side::Open(Db_File file, Open_Mode mode) {
  // A failed open leaves the slot empty, so a later call for the same file tries again.
  if (!files[file]) files[file] = Db_Fopen(file, mode, db);
  if (files[file]) return DB_OK;
  Log_Error(Format("Db_Fopen() failed for file %u for DB %u", file, db));
  return DB_OPEN_FAILED;
}

int File_Pairs::Copy_File_Range(Region region) {
  const auto [file, offset, size] = region;
  if (const int rc = from_.Open(file, Open_Mode::Read)) return rc;
  if (const int rc = to_.Open(file, Open_Mode::Update)) return rc;
  // An empty result means success. Otherwise it tells where the transfer stopped, so the log gives
  // that offset and not the region's start.
  if (const auto at =
          Copy_Through_Buffer(from_.files[file], offset, to_.files[file], offset, size)) {
    return Failed_Transfer(at->status, file, at->item_size, at->items, at->offset);
  }
  to_.files[file].Start_Writeback();
  return DB_OK;
}

int File_Pairs::Read_Source(Region region, Bytes bytes) {
  if (const int rc = from_.Open(region.file, Open_Mode::Read)) return rc;
  if (Fread(from_.files[region.file], bytes, region.offset)) return DB_OK;
  return Failed_Transfer(DB_READ_FAILED, region.file, bytes.size(), 1, region.offset);
}

int File_Pairs::Make_Durable() {
  for (const Db_File number : ALL_DB_FILES) {
    File& file = to_.files[number];
    // Files that were never opened are skipped. Close is tried only after a successful sync, and a
    // failure of either ends the loop.
    if (file && !(file.Sync() && file.Close())) {
      Log_Error("cannot sync " + Db_File_Path(number, to_.db));
      return DB_WRITE_FAILED;
    }
  }
  return DB_OK;
}

}  // namespace karvelon

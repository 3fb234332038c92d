/*
 * Places, fills and completes the files of a database. A copied file goes through
 * Create_Dest_File, Copy_File_Data, End_Dest_File and Close_Dest_File in that order, with
 * Dest_File carrying its handle, place and size between them. Create_Presized_File takes a shorter
 * way that copies no data.
 */
#include "copy/dest_file.h"

#include <algorithm>

#include "copy/failure.h"
#include "copy/space.h"
#include "storage/files/copy_buffer.h"

namespace karvelon {
namespace {

// The disk works on one stretch while the next is copied.
constexpr u64 WRITEBACK_STRETCH = 2 << 20;

Dest_File Create_In(const std::string& directory, Db_File number, u64 size) {
  const std::string path = directory + Db_File_Names[number];
  Print("----  Creating %s\n", path.c_str());
  File file(path, Open_Mode::Create);
  if (!file) Abort_Copy("Cannot Open File");
  return {std::move(file), directory, path, size};
}

// Stops at the first transfer that fails. A run of 150000 bytes goes as 64512, 64512 and 20976.
bool In_Chunks(auto transfer, const File& file, Bytes run, u64 offset) {
  for (size_t done = 0; done < run.size(); done += COPY_CHUNK) {
    const Bytes chunk = run.subspan(done, std::min(COPY_CHUNK, run.size() - done));
    if (!transfer(file, chunk, offset + done)) return false;
  }
  return true;
}

}  // namespace

Dest_File Create_Dest_File(Database db, Db_File file, u64 size) {
  const auto directory = Directory_With_Room(db, size);
  if (!directory) Abort_Copy("Insufficient Diskspace");
  return Create_In(*directory, file, size);
}

// `buffers` must not be empty, or `done` would never advance.
void Copy_File_Data(const File& source, const Dest_File& dest, Bytes buffers) {
  for (u64 done = 0; done < dest.size;) {
    // The tail that is less than a chunk makes a run of its own.
    const u64 left = dest.size - done;
    // With large enough buffers, 200000 bytes make a run of 193536, which is three chunks, and
    // then one of 6464.
    const u64 wanted = left < COPY_CHUNK ? left : left - left % COPY_CHUNK;
    const Bytes run = buffers.first(std::min<u64>(wanted, buffers.size()));
    if (!In_Chunks(Fread, source, run, done)) Abort_Copy("Failed in reading file");
    if (!In_Chunks(Fwrite, dest.file, run, done)) Abort_Copy("Failed in writing file");
    // True when this run reaches or crosses a multiple of 2 MiB.
    if (done % WRITEBACK_STRETCH + run.size() >= WRITEBACK_STRETCH) dest.file.Start_Writeback();
    done += run.size();
  }
}

void End_Dest_File(const Dest_File& dest) {
  // The end byte lies at offset `size`, so 1000 bytes of data must give a file of 1001.
  if (!Fputc_Raw(dest.file, END_BYTE, dest.size) || dest.file.Size() != dest.size + 1) {
    Abort_Copy("Insufficient Disk Space");
  }
  dest.file.Start_Writeback();
  // The next file is placed by this figure, which must reflect the space just taken.
  Refresh_Free_Bytes(dest.directory);
}

void Close_Dest_File(Dest_File& dest) {
  if (!dest.file.Sync() || !dest.file.Close()) {
    Abort_Copy("Failed in writing file", dest.path + " did not reach the disk");
  }
}

File Create_Presized_File(Database db, Db_File file, u64 size) {
  const auto directory = Directory_With_Room(db, size);
  if (!directory) return {};
  Dest_File dest = Create_In(*directory, file, size);
  End_Dest_File(dest);
  return std::move(dest.file);
}

int Copy_File_Block(const File& from, const File& to, u64 from_offset, u64 to_offset, u64 size) {
  const auto failure = Copy_Through_Buffer(from, from_offset, to, to_offset, size);
  return failure ? failure->status : DB_OK;
}

}  // namespace karvelon

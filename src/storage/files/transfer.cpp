#include "storage/files/transfer.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <optional>

#include "storage/files/file_set.h"
#include "storage/status.h"

namespace karvelon {
namespace {

constexpr size_t LARGEST_WHOLE_WRITE = 65536;
constexpr size_t WRITE_PIECE = 64512;

// Guarded by Backup_Sem.
File Backup_Np_File;
std::optional<Db_File> Backup_Np_Number;
File Other_Backup_File;
std::bitset<DB_FILES> Backup_Unsynced;

std::atomic<bool> Backup_Behind = false;

int Noted_Main(DBFILE& file, bool written) {
  if (written) file.unsynced = true;
  return written ? DB_OK : DB_WRITE_FAILED;
}

// Every result of the Backup's passes through here.
int Noted(int rc) {
  if (Is_Backup_Failure(rc)) Backup_Behind = true;
  return rc;
}

using Write_Fn = bool(const File&, Const_Bytes, u64);

int Write_Backup(Write_Fn& write, Db_File file, Const_Bytes block, u64 offset) {
  if (const int rc = Lock_Backup_File(file)) return rc;
  const bool written = write(*Cur_Backup_File, block, offset);
  const int rc = Unlock_Backup_File();
  return Noted(written ? rc : DB_BACKUP_WRITE_FAILED);
}

int Sync_Backup_File(Db_File file) {
  if (file == Backup_Np_Number) return Backup_Np_File.Sync() ? DB_OK : DB_BACKUP_WRITE_FAILED;
  File opened = Db_Fopen(file, Open_Mode::Update, BACKUP_DB);
  if (!opened) return DB_BACKUP_OPEN_FAILED;
  const bool synced = opened.Sync();
  return opened.Close() && synced ? DB_OK : DB_BACKUP_WRITE_FAILED;
}

// Clean files are left alone: a sync of one still costs a wait for the disk.
int Sync_Main_Files() {
  std::array<Db_File, DB_FILES> written{};
  size_t count = 0;
  for (const Db_File file : ALL_DB_FILES) {
    if (Db_Files[file].unsynced.exchange(false)) written[count++] = file;
  }
  const std::span files = std::span(written).first(count);
  const int rc = Sync_Db_Files(files);
  if (rc != DB_OK) {
    for (const Db_File file : files) Db_Files[file].unsynced = true;
  }
  return rc;
}

int Sync_Backup_Files() {
  const Lock lock(Backup_Sem);
  for (size_t file = 0; file < DB_FILES; ++file) {
    if (!Backup_Unsynced[file]) continue;
    if (const int rc = Sync_Backup_File(static_cast<Db_File>(file))) return Noted(rc);
    Backup_Unsynced[file] = false;
  }
  return DB_OK;
}

}  // namespace

int Read_Region(Region region, Bytes bytes) {
  assert(bytes.size() <= region.size);
  return Db_Read(Db_Files[region.file], bytes, region.offset);
}

int Write_Region(Region region, Const_Bytes bytes, Copy copy) {
  assert(bytes.size() <= region.size);
  switch (copy) {
    case Copy::Main: return Db_Write_Large(Db_Files[region.file], bytes, region.offset);
    case Copy::Main_Unlocked:
      return Db_Write_Large_Nolock(Db_Files[region.file], bytes, region.offset);
    case Copy::Backup: return Write_Backup_File_Large(region.file, bytes, region.offset);
  }
  return DB_WRITE_FAILED;
}

int Write_Region(Region region, Const_Bytes bytes, Copies copies) {
  return In_Each_Copy(copies, [&](Copy copy) { return Write_Region(region, bytes, copy); });
}

int Read_Tables(Region region, std::span<const Bytes> tables) {
  return For_Each_Table(region, tables, Read_Region);
}

int Write_Tables(Region region, std::span<const Bytes> tables, Copies copies) {
  return In_Each_Copy(copies, [&](Copy copy) {
    return For_Each_Table(region, tables, [&](Region place, Bytes table) {
      return Write_Region(place, table, copy);
    });
  });
}

int Db_Read(DBFILE& file, Bytes block, u64 offset) {
  const Lock lock(file.mutex);
  return Fread(file.fp, block, offset) ? DB_OK : DB_READ_FAILED;
}

int Read_Bitmap(DBFILE& file, u64 offset, STORY_BMS& out) {
  const int rc = Db_Read(file, out, offset);
  if (rc != DB_OK) out = {};
  return rc;
}

int Db_Write(DBFILE& file, Const_Bytes block, u64 offset) {
  const Lock lock(file.mutex);
  return Db_Write_Nolock(file, block, offset);
}

int Db_Write_Nolock(DBFILE& file, Const_Bytes block, u64 offset) {
  return Noted_Main(file, Fwrite(file.fp, block, offset));
}

int Db_Write_Large(DBFILE& file, Const_Bytes block, u64 offset) {
  const Lock lock(file.mutex);
  return Db_Write_Large_Nolock(file, block, offset);
}

int Db_Write_Large_Nolock(DBFILE& file, Const_Bytes block, u64 offset) {
  return Noted_Main(file, Fwrite_Large(file.fp, block, offset));
}

bool Fwrite_Large(const File& file, Const_Bytes block, u64 offset) {
  if (block.size() <= LARGEST_WHOLE_WRITE) return Fwrite(file, block, offset);
  for (size_t done = 0; done < block.size(); done += WRITE_PIECE) {
    const Const_Bytes piece = block.subspan(done, std::min(WRITE_PIECE, block.size() - done));
    if (!Fwrite(file, piece, offset + done)) return false;
  }
  return true;
}

int Open_Backup_Cur_Np(u16 cur_packid) {
  const Lock lock(Backup_Sem);
  // What the stories of the pack before left unwritten shows only as its file closes.
  const bool closed = Backup_Np_File.Close();
  Backup_Np_Number = Np_Slot(cur_packid).file;
  Backup_Np_File = Db_Fopen(*Backup_Np_Number, Open_Mode::Update, BACKUP_DB);
  if (!Backup_Np_File) return Noted(DB_BACKUP_OPEN_FAILED);
  if (!closed) return Noted(DB_BACKUP_WRITE_FAILED);
  Backup_Behind = false;  // what the Backup missed lay in the pack before
  return DB_OK;
}

int Close_Backup_Np() {
  const Lock lock(Backup_Sem);
  if (!Backup_Np_Number) return DB_OK;
  const int synced = Sync_Marks ? Sync_Backup_File(*Backup_Np_Number) : DB_OK;
  if (synced == DB_OK) Backup_Unsynced[*Backup_Np_Number] = false;
  Backup_Np_Number.reset();
  const bool closed = Backup_Np_File.Close();
  return Noted(synced != DB_OK ? synced : closed ? DB_OK : DB_BACKUP_WRITE_FAILED);
}

bool Backup_Is_Behind() { return Backup_Behind; }

int Sync_Copy(Copy copy) {
  if (!Sync_Marks) return DB_OK;
  if (copy != Copy::Backup) return Sync_Main_Files();
  return Backup_On ? Sync_Backup_Files() : DB_OK;
}

int Lock_Backup_File(Db_File file) {
  std::unique_lock lock(Backup_Sem);
  const bool kept_open = file == Backup_Np_Number;
  if (!kept_open) Other_Backup_File = Db_Fopen(file, Open_Mode::Update, BACKUP_DB);
  const File& target = kept_open ? Backup_Np_File : Other_Backup_File;
  if (!target) return Noted(DB_BACKUP_OPEN_FAILED);
  Backup_Unsynced[file] = true;
  Cur_Backup_File = &target;
  lock.release();
  return DB_OK;
}

int Unlock_Backup_File() {
  if (std::exchange(Cur_Backup_File, nullptr) == nullptr) return DB_OK;
  const Lock lock(std::adopt_lock, Backup_Sem);
  return Noted(Other_Backup_File.Close() ? DB_OK : DB_BACKUP_WRITE_FAILED);
}

int Write_Cur_Backup_File(Region region, Const_Bytes bytes) {
  assert(Cur_Backup_File != nullptr && bytes.size() <= region.size);
  const bool written = Fwrite_Large(*Cur_Backup_File, bytes, region.offset);
  return Noted(written ? DB_OK : DB_BACKUP_WRITE_FAILED);
}

int Write_Backup_File(Db_File file, Const_Bytes block, u64 offset) {
  return Write_Backup(Fwrite, file, block, offset);
}

int Write_Backup_File_Large(Db_File file, Const_Bytes block, u64 offset) {
  return Write_Backup(Fwrite_Large, file, block, offset);
}

}  // namespace karvelon

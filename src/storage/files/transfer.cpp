#include "storage/files/transfer.h"

#include <algorithm>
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

using Write_Fn = bool(const File&, Const_Bytes, u64);

int Write_Backup(Write_Fn& write, Db_File file, Const_Bytes block, u64 offset) {
  if (const int rc = Lock_Backup_File(file)) return rc;
  const bool written = write(*Cur_Backup_File, block, offset);
  const int rc = Unlock_Backup_File();
  return written ? rc : DB_BACKUP_WRITE_FAILED;
}

}  // namespace

int Read_Region(Region region, Bytes bytes) {
  assert(bytes.size() <= region.size);
  return Db_Read(Db_Files[region.file], bytes, region.offset);
}

int Write_Region(Region region, Const_Bytes bytes, Copies copies) {
  assert(bytes.size() <= region.size);
  return In_Each_Copy(copies, [&](Copies copy) {
    switch (copy) {
      case Copies::Main: return Db_Write_Large(Db_Files[region.file], bytes, region.offset);
      case Copies::Main_Unlocked:
        return Db_Write_Large_Nolock(Db_Files[region.file], bytes, region.offset);
      default: return Write_Backup_File_Large(region.file, bytes, region.offset);
    }
  });
}

int Read_Tables(Region region, std::span<const Bytes> tables) {
  return For_Each_Table(region, tables, Read_Region);
}

int Write_Tables(Region region, std::span<const Bytes> tables, Copies copies) {
  return In_Each_Copy(copies, [&](Copies copy) {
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
  return Fwrite(file.fp, block, offset) ? DB_OK : DB_WRITE_FAILED;
}

int Db_Write_Large(DBFILE& file, Const_Bytes block, u64 offset) {
  const Lock lock(file.mutex);
  return Db_Write_Large_Nolock(file, block, offset);
}

int Db_Write_Large_Nolock(DBFILE& file, Const_Bytes block, u64 offset) {
  return Fwrite_Large(file.fp, block, offset) ? DB_OK : DB_WRITE_FAILED;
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
  if (!Backup_Np_File) return DB_BACKUP_OPEN_FAILED;
  return closed ? DB_OK : DB_BACKUP_WRITE_FAILED;
}

int Lock_Backup_File(Db_File file) {
  std::unique_lock lock(Backup_Sem);
  const bool kept_open = file == Backup_Np_Number;
  if (!kept_open) Other_Backup_File = Db_Fopen(file, Open_Mode::Update, BACKUP_DB);
  const File& target = kept_open ? Backup_Np_File : Other_Backup_File;
  if (!target) return DB_BACKUP_OPEN_FAILED;
  Cur_Backup_File = &target;
  lock.release();
  return DB_OK;
}

int Unlock_Backup_File() {
  if (std::exchange(Cur_Backup_File, nullptr) == nullptr) return DB_OK;
  const Lock lock(std::adopt_lock, Backup_Sem);
  return Other_Backup_File.Close() ? DB_OK : DB_BACKUP_WRITE_FAILED;
}

int Write_Cur_Backup_File(Region region, Const_Bytes bytes) {
  assert(Cur_Backup_File != nullptr && bytes.size() <= region.size);
  return Fwrite_Large(*Cur_Backup_File, bytes, region.offset) ? DB_OK : DB_BACKUP_WRITE_FAILED;
}

int Write_Backup_File(Db_File file, Const_Bytes block, u64 offset) {
  return Write_Backup(Fwrite, file, block, offset);
}

int Write_Backup_File_Large(Db_File file, Const_Bytes block, u64 offset) {
  return Write_Backup(Fwrite_Large, file, block, offset);
}

}  // namespace karvelon

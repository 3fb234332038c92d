/*
 * Moves blocks to and from Main's open files, and repeats writes on the Backup. A write to Main
 * flags its file as unsynced, so that Sync_Copy waits only for files that have changed. A write to
 * the Backup runs between Lock_Backup_File and Unlock_Backup_File, which keep Backup_Sem held from
 * one to the other. Failures there pass through Noted, which also disowns the pack they are
 * charged to: the one named by this thread, or else the one whose np file was opened last.
 */
#include "storage/files/transfer.h"

#include <algorithm>
#include <bitset>
#include <optional>

#include "platform/host/console.h"
#include "platform/log.h"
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
// The packs known to be disowned, kept in memory so that each is marked and reported once.
std::bitset<MAX_PACKS> Backup_Lacking;
std::optional<u16> Backup_Pack;  // whose np file is kept open, or was until the next one opens

// Kept per thread, so that naming a pack here does not redirect the failures of other threads.
thread_local std::optional<u16> Charged_Pack;

int Noted_Main(DBFILE& file, bool written) {
  if (written) file.unsynced = true;
  return written ? DB_OK : DB_WRITE_FAILED;
}

// Through a handle of its own, so that it may be written between Lock_Backup_File and
// Unlock_Backup_File.
bool Write_Disowned_Mark(u16 pack) {
  File file = Db_Fopen(HEADER_NP, Open_Mode::Update, BACKUP_DB);
  const Region slot = Header_Slot(pack);
  // Of a file cut short, a header past its end holds nothing to keep: the mark starts it afresh.
  const std::optional<u64> size = file ? file.Size() : std::nullopt;
  PACK_HDR hdr{};
  // The old header is read first so that the mark changes nothing but state and stor. If that read
  // fails, the slot is left as it is.
  const bool read = size && (*size < slot.End() || Fread(file, Bytes_Of(hdr), slot.offset));
  hdr = Disowned(hdr);
  const bool written = read && Fwrite(file, Bytes_Of(hdr), slot.offset) && file.Sync();
  // Close stands first so that it runs even after a failed write.
  return file.Close() && written;
}

// Every result of the Backup's passes through here.
int Noted(int rc) {
  if (!Is_Backup_Failure(rc)) return rc;
  // Callers such as Open_Backup_Cur_Np hold Backup_Sem already, so this relies on Mutex letting
  // its owner lock it again.
  const Lock lock(Backup_Sem);
  // Until the first np file opens nothing is mirrored, and a failure is its writer's alone.
  const std::optional<u16> pack = Charged_Pack ? Charged_Pack : Backup_Pack;
  // The result can be dropped: if the mark fails, Disown_On_Backup has stopped the mirror itself,
  // and rc still tells the caller of the first failure.
  if (pack) std::ignore = Disown_On_Backup(*pack);
  return rc;
}

using Write_Fn = bool(const File&, Const_Bytes, u64);

int Write_Backup(Write_Fn& write, Db_File file, Const_Bytes block, u64 offset) {
  if (const int rc = Lock_Backup_File(file)) return rc;
  const bool written = write(*Cur_Backup_File, block, offset);
  // Needed after a failed write too, or Backup_Sem would stay held.
  const int rc = Unlock_Backup_File();
  return Noted(written ? rc : DB_BACKUP_WRITE_FAILED);
}

int Sync_Backup_File(Db_File file) {
  // The current np file is synced through the handle that wrote it. The others were closed after
  // their write, so they are opened again just for the sync.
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
    // Cleared before the sync: a write that ends while the sync runs sets the flag again, and the
    // next sync picks it up.
    if (Db_Files[file].unsynced.exchange(false)) written[count++] = file;
  }
  const std::span files = std::span(written).first(count);
  const int rc = Sync_Db_Files(files);
  if (rc != DB_OK) {
    // The result does not say which file failed, so all of them get their flag back and are tried
    // again next time.
    for (const Db_File file : files) Db_Files[file].unsynced = true;
  }
  return rc;
}

int Sync_Backup_Files() {
  const Lock lock(Backup_Sem);
  for (size_t file = 0; file < DB_FILES; ++file) {
    if (!Backup_Unsynced[file]) continue;
    // A failure leaves this file's flag and those of the files after it set, for a later try.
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
  // A block of 65536 bytes goes whole, while one of 65537 goes as 64512 and then 1025. A failure
  // part way leaves the earlier pieces written.
  for (size_t done = 0; done < block.size(); done += WRITE_PIECE) {
    const Const_Bytes piece = block.subspan(done, std::min(WRITE_PIECE, block.size() - done));
    if (!Fwrite(file, piece, offset + done)) return false;
  }
  return true;
}

int Open_Backup_Cur_Np(u16 cur_packid) {
  const Lock lock(Backup_Sem);
  // What the stories of the pack before left unwritten shows only as its file closes.
  const int closed = Noted(Backup_Np_File.Close() ? DB_OK : DB_BACKUP_WRITE_FAILED);
  // Changed only after the old file's close has been noted, so that by default its failure falls
  // on the old pack, and a failure to open falls on the new one.
  Backup_Pack = cur_packid;
  Backup_Np_Number = Np_Slot(cur_packid).file;
  Backup_Np_File = Db_Fopen(*Backup_Np_Number, Open_Mode::Update, BACKUP_DB);
  if (!Backup_Np_File) return Noted(DB_BACKUP_OPEN_FAILED);
  // The new file is open and in use even when this reports that the old one failed to close.
  return closed;
}

int Close_Backup_Np() {
  const Lock lock(Backup_Sem);
  if (!Backup_Np_Number) return DB_OK;
  // Without Sync_Marks the sync is skipped and counts as done, so the flag below is cleared as
  // well.
  const int synced = Sync_Marks ? Sync_Backup_File(*Backup_Np_Number) : DB_OK;
  if (synced == DB_OK) Backup_Unsynced[*Backup_Np_Number] = false;
  // Backup_Pack stays as it is, so a failure of the close below is still charged to this pack and
  // Backup_Is_Behind can still answer for it. The file is closed even if the sync failed.
  Backup_Np_Number.reset();
  const bool closed = Backup_Np_File.Close();
  return Noted(synced != DB_OK ? synced : closed ? DB_OK : DB_BACKUP_WRITE_FAILED);
}

int Disown_On_Backup(u16 pack) {
  const Lock lock(Backup_Sem);
  if (Backup_Lacking[pack] || !Backup_On) return DB_OK;
  // Set before the mark is written, so that a failure to write it is not tried again at each later
  // missed write. Write_Disowned_Mark does not go through Noted, which would lead back here.
  Backup_Lacking[pack] = true;
  if (!Write_Disowned_Mark(pack)) {
    Stop_Mirror(Format("The Backup missed a write of pack %u, and cannot be told so.", pack));
    return DB_BACKUP_WRITE_FAILED;
  }
  Log_Error(
      Format("The Backup missed a write of pack %u, and holds it unfinished from now on. "
             "Copy the Main database over it with twinnex.",
             pack));
  return DB_OK;
}

bool Backup_Lacks(u16 pack) {
  const Lock lock(Backup_Sem);
  return Backup_Lacking[pack];
}

bool Backup_Lacks_Any() {
  const Lock lock(Backup_Sem);
  return Backup_Lacking.any();
}

bool Backup_Is_Behind() {
  const Lock lock(Backup_Sem);
  return Backup_Pack && Backup_Lacking[*Backup_Pack];
}

void Recall_Backup_Lack(u16 pack) {
  const Lock lock(Backup_Sem);
  Backup_Lacking[pack] = true;
}

void Forget_Backup_Lack(u16 pack) {
  const Lock lock(Backup_Sem);
  // With the bit clear, a later missed write of this pack marks and reports it anew.
  Backup_Lacking[pack] = false;
}

void Stop_Mirror(const std::string& why) {
  // The exchange lets one caller through, so the operator gets one line even if several threads
  // fail together.
  if (!Backup_On.exchange(false)) return;
  Log_Error(why + " It is mirrored no more: copy the Main database over it with twinnex.");
}

// The earlier charge is put back at the end, so these may nest. As Charged_Pack belongs to the
// thread, the object must end on the thread that made it.
Backup_Writes_For::Backup_Writes_For(u16 pack) : before_(std::exchange(Charged_Pack, pack)) {}
Backup_Writes_For::~Backup_Writes_For() { Charged_Pack = before_; }

int Sync_Copy(Copy copy) {
  if (!Sync_Marks) return DB_OK;
  // Both ways of writing Main use the same files and flags, so they share one sync.
  if (copy != Copy::Backup) return Sync_Main_Files();
  return Backup_On ? Sync_Backup_Files() : DB_OK;
}

int Lock_Backup_File(Db_File file) {
  std::unique_lock lock(Backup_Sem);
  const bool kept_open = file == Backup_Np_Number;
  if (!kept_open) Other_Backup_File = Db_Fopen(file, Open_Mode::Update, BACKUP_DB);
  const File& target = kept_open ? Backup_Np_File : Other_Backup_File;
  // On this path the lock is released on return, so the caller has nothing to unlock.
  if (!target) return Noted(DB_BACKUP_OPEN_FAILED);
  // Set before the write, so that one which fails half way is still synced.
  Backup_Unsynced[file] = true;
  Cur_Backup_File = &target;
  // Leaves Backup_Sem held past the return. Unlock_Backup_File adopts it, and so must be called on
  // the same thread.
  lock.release();
  return DB_OK;
}

int Unlock_Backup_File() {
  if (std::exchange(Cur_Backup_File, nullptr) == nullptr) return DB_OK;
  const Lock lock(std::adopt_lock, Backup_Sem);
  // The np file stays open for the next story; the close here is for a file opened for this one
  // write.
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

int Read_Backup_Region(Region region, Bytes bytes) {
  // Uses a handle of its own and leaves Cur_Backup_File alone. The result does not go through
  // Noted, so a failed read disowns no pack.
  const File file = Db_Fopen(region.file, Open_Mode::Read, BACKUP_DB);
  if (!file) return DB_OPEN_FAILED;
  return Fread(file, bytes, region.offset) ? DB_OK : DB_READ_FAILED;
}

}  // namespace karvelon

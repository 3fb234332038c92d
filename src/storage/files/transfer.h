// Locked transfers on the database files, and the mirror that repeats writes in the Backup.
//
// Main is always written first and a failure there ends the write, so the Backup is never ahead.
// A file's mutex comes before Backup_Sem. Nothing here sets db_errno.
#pragma once

#include <optional>
#include <string>

#include "format/layout.h"
#include "storage/files/db_files.h"
#include "storage/files/file_set.h"

namespace karvelon {

// The copy that one write goes to.
enum class Copy : u8 {
  Main,           // under the file's mutex
  Main_Unlocked,  // for a caller that holds the mutex, or has the file to itself
  Backup,
};

// Which databases a write changes, and whether Main's copy is written under the file's mutex. The
// Backup's copy is written only while Backup_On is set.
enum class Copies : u8 {
  Main,
  Main_Unlocked,
  Both,           // Main under the mutex, then the Backup
  Both_Unlocked,  // Main without the mutex, then the Backup
  Backup,
};

constexpr bool Has_Backup(Copies copies) {
  return copies == Copies::Both || copies == Copies::Both_Unlocked || copies == Copies::Backup;
}

// Calls `write` with Main's copy of `copies`, then, unless that failed, with the Backup. A writer
// of several parts thus gives Main all of them before the Backup gets any, and a failing Backup
// never keeps a part from Main.
template <class Write>
[[nodiscard]] int In_Each_Copy(Copies copies, Write write) {
  const bool unlocked = copies == Copies::Main_Unlocked || copies == Copies::Both_Unlocked;
  if (copies != Copies::Backup) {
    if (const int rc = write(unlocked ? Copy::Main_Unlocked : Copy::Main)) return rc;
  }
  return Backup_On && Has_Backup(copies) ? write(Copy::Backup) : 0;
}

// These move `bytes` at the start of a region that is at least as large.
[[nodiscard]] int Read_Region(Region region, Bytes bytes);
[[nodiscard]] int Write_Region(Region region, Const_Bytes bytes, Copy copy);
[[nodiscard]] int Write_Region(Region region, Const_Bytes bytes, Copies copies);

// Calls transfer(place, table) for tables that lie back to back from the start of a region, and
// stops at a failure.
template <class Transfer>
[[nodiscard]] int For_Each_Table(Region region, std::span<const Bytes> tables, Transfer transfer) {
  size_t start = 0;
  for (const Bytes table : tables) {
    if (const int rc = transfer(region.Slice(start, table.size()), table)) return rc;
    start += table.size();
  }
  return 0;
}

[[nodiscard]] int Read_Tables(Region region, std::span<const Bytes> tables);
[[nodiscard]] int Write_Tables(Region region, std::span<const Bytes> tables, Copies copies);

// The transfers underneath, which also serve the server files.
[[nodiscard]] int Db_Read(DBFILE& file, Bytes block, u64 offset);
// A bitmap that cannot be read is left empty, so that no half of one is taken for stories.
[[nodiscard]] int Read_Bitmap(DBFILE& file, u64 offset, STORY_BMS& out);
[[nodiscard]] int Db_Write(DBFILE& file, Const_Bytes block, u64 offset);
[[nodiscard]] int Db_Write_Nolock(DBFILE& file, Const_Bytes block, u64 offset);
[[nodiscard]] int Db_Write_Large(DBFILE& file, Const_Bytes block, u64 offset);
[[nodiscard]] int Db_Write_Large_Nolock(DBFILE& file, Const_Bytes block, u64 offset);
// Writes a block of more than 64 KiB in pieces of 63 KiB.
[[nodiscard]] bool Fwrite_Large(const File& file, Const_Bytes block, u64 offset);

// Held over every write to the Backup. It guards Cur_Backup_File and the files behind it.
inline Mutex Backup_Sem;
inline const File* Cur_Backup_File = nullptr;

// Keeps the Backup's np file of a pack open, in place of the one before, since every story goes
// there, and charges the failures to come to that pack. The Backup's other files are opened for
// each write. Gives DB_BACKUP_WRITE_FAILED when the one before fails to close.
[[nodiscard]] int Open_Backup_Cur_Np(u16 cur_packid);
// Brings the np file to the disk and closes it, so that a failure shows before the pack is marked.
[[nodiscard]] int Close_Backup_Np();

// ---- What the Backup lacks
//
// Once the Backup has missed a write, the pack that the write served is disowned in the Backup's
// own header at once, and the mark is synced, so that neither a later save nor a restart takes
// that pack for whole there. Only a copy of Main over the Backup makes it whole, or the
// ring's reuse of the pack, which the Backup then takes from its start. The operator is told once.
// A mark that cannot be written stops the mirror.
//
// A failure is charged to the pack whose np file the Backup keeps open, the current one, unless
// the writer names another (Backup_Writes_For). So are those of the files that serve several
// packs: the headers, the ring's position, the dictionaries and the count files.

// The header of a pack that the Backup lacks: marked as being saved, and claiming no story. The
// mark that an open gives the Backup's current pack keeps the pack's counts, and the header of an
// empty pack has no mark, so neither is taken for this one.
constexpr PACK_HDR Disowned(PACK_HDR hdr) {
  hdr.state = PACK_BEING_SAVED;
  hdr.stor = 0;
  return hdr;
}
constexpr bool Is_Disowned(const PACK_HDR& hdr) {
  return hdr.state != PACK_COMPLETE && hdr.stor == 0;
}

// Marks the pack on the Backup's disk, unless it is marked already.
[[nodiscard]] int Disown_On_Backup(u16 pack);
[[nodiscard]] bool Backup_Lacks(u16 pack);
[[nodiscard]] bool Backup_Lacks_Any();
// Whether the Backup lacks the pack whose np file it keeps open: a closing pack until the next one
// is open.
[[nodiscard]] bool Backup_Is_Behind();
// For the open, which finds a pack marked on the Backup's disk already.
void Recall_Backup_Lack(u16 pack);
// For a pack that the ring empties for reuse: the Backup takes it afresh from its empty header.
void Forget_Backup_Lack(u16 pack);
// Tells the operator, and writes to the Backup no more.
void Stop_Mirror(const std::string& why);

// Charges the failures of the Backup's copy on this thread to a pack while it lasts.
class Backup_Writes_For {
 public:
  explicit Backup_Writes_For(u16 pack);
  ~Backup_Writes_For();
  Backup_Writes_For(const Backup_Writes_For&) = delete;
  Backup_Writes_For& operator=(const Backup_Writes_For&) = delete;

 private:
  std::optional<u16> before_;
};

// Set by an open for the service, which runs on while the power may fail. It has each step of a
// save on the disk before the mark that depends on it is written; a clean-up has its own way back.
inline bool Sync_Marks = false;

// Waits until what one copy's files have been given is on the disk: each file of that copy written
// since its last sync here. A failure is a failed write of that copy. Does nothing unless
// Sync_Marks is set.
[[nodiscard]] int Sync_Copy(Copy copy);

// On success Backup_Sem is held, and Cur_Backup_File open, until Unlock_Backup_File. The pair does
// not nest, so nothing is mirrored between the two except through Cur_Backup_File.
[[nodiscard]] int Lock_Backup_File(Db_File file);
// Gives DB_BACKUP_WRITE_FAILED when closing the file fails.
[[nodiscard]] int Unlock_Backup_File();

// Writes on Cur_Backup_File, for a caller between the two.
[[nodiscard]] int Write_Cur_Backup_File(Region region, Const_Bytes bytes);

[[nodiscard]] int Write_Backup_File(Db_File file, Const_Bytes block, u64 offset);
[[nodiscard]] int Write_Backup_File_Large(Db_File file, Const_Bytes block, u64 offset);

// Reads the start of a region of any file of the Backup.
[[nodiscard]] int Read_Backup_Region(Region region, Bytes bytes);

}  // namespace karvelon

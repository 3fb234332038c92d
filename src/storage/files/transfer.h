// Locked transfers on the database files, and the mirror that repeats writes in the Backup.
//
// Main is always written first and a failure there ends the write, so the Backup is never ahead.
// A file's mutex comes before Backup_Sem. Nothing here sets db_errno.
#pragma once

#include "format/layout.h"
#include "storage/files/db_files.h"

namespace karvelon {

// Which copies a save writes.
enum class Save_Mode {
  Main_Only,  // Main, under the file's mutex
  Unlocked,   // Main without the mutex, for a caller that has the files to itself; then the Backup
  Mirrored,   // Main under the mutex, then the Backup. To a save job: the pack is closing.
};

// These move `bytes` at the start of a region that is at least as large.
[[nodiscard]] int Read_Region(Region region, Bytes bytes);
[[nodiscard]] int Write_Region(Region region, Const_Bytes bytes,
                               Save_Mode mode = Save_Mode::Mirrored);
// Writes the Backup's copy alone, if Backup_On is set.
[[nodiscard]] int Mirror_Region(Region region, Const_Bytes bytes);
// Gives DB_BACKUP_OPEN_FAILED if a mirror of the file would, so that Main can be left as it is.
[[nodiscard]] int Check_Backup_File(Db_File file);
// For a table that a roll-over writes to Main before it takes the gate and to the Backup after it:
// like Write_Region, but Mirrored leaves Main out.
[[nodiscard]] int Write_Running_Table(Region region, Const_Bytes bytes, Save_Mode mode);

// These move tables that lie back to back from the start of a region, and stop at a failure.
[[nodiscard]] int Read_Tables(Region region, std::span<const Bytes> tables);
[[nodiscard]] int Write_Tables(Region region, std::span<const Bytes> tables, Save_Mode mode);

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
// there. The Backup's other files are opened for each write.
[[nodiscard]] int Open_Backup_Cur_Np(u16 cur_packid);

// On success Backup_Sem is held, and Cur_Backup_File open, until Unlock_Backup_File. The pair does
// not nest, so nothing is mirrored between the two except through Cur_Backup_File.
[[nodiscard]] int Lock_Backup_File(Db_File file);
// Gives DB_BACKUP_WRITE_FAILED when closing the file fails.
[[nodiscard]] int Unlock_Backup_File();

[[nodiscard]] int Write_Backup_File(Db_File file, Const_Bytes block, u64 offset);
[[nodiscard]] int Write_Backup_File_Large(Db_File file, Const_Bytes block, u64 offset);

}  // namespace karvelon

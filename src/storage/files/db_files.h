// The files that stay open while the database is.
#pragma once

#include <array>
#include <atomic>

#include "format/layout.h"
#include "platform/host/file.h"
#include "platform/host/sync.h"

namespace karvelon {

struct DBFILE {
  Mutex mutex;  // held over each transfer
  File fp;
  // Set once a write is done, and cleared before a sync, so that the sync covers the write.
  std::atomic<bool> unsynced = false;
};

// The Main database's files, by number.
inline std::array<DBFILE, DB_FILES> Db_Files;
inline constexpr std::span Np_Files = std::span(Db_Files).last<NP_FILES>();

// The server files, in the current directory. Without them every transfer on them fails.
inline DBFILE Query0_File;
inline DBFILE Query1_File;
inline DBFILE Query_Dat_File;
inline DBFILE Cview0_File;
inline DBFILE Cview1_File;

// Both give DB_FAILED with db_errno set. The first opens all but the np files.
[[nodiscard]] int Open_Db_Files(Open_Mode mode, bool no_server);
[[nodiscard]] int Open_Np_File(int number, Open_Mode mode);

// These try every open file of the Main database, or those named, and give DB_WRITE_FAILED if one
// failed, after a line that names it.
[[nodiscard]] int Sync_Db_Files();
[[nodiscard]] int Sync_Db_Files(std::span<const Db_File> files);
// Lets the disk begin on what Sync_Db_Files would have to wait for.
void Start_Db_Writeback();
[[nodiscard]] int Close_Data_Files();
[[nodiscard]] int Close_Np_Files();
[[nodiscard]] int Close_Db_Files();

// Takes every database file's mutex, for good.
void Lock_All_Db_Files();

}  // namespace karvelon

/*
 * Opens, syncs and closes the files behind Db_Files, and opens the server files. Opening stops at
 * the first failure, while syncing and closing carry on past one, so that a bad file does not keep
 * the others from the disk. The np files are opened one by one through Open_Np_File, apart from
 * the data files.
 */
#include "storage/files/db_files.h"

#include <utility>

#include "platform/host/console.h"
#include "platform/log.h"
#include "storage/files/file_set.h"
#include "storage/files/word_dump.h"
#include "storage/status.h"

namespace karvelon {
namespace {

constexpr std::array<std::pair<const char*, DBFILE*>, 5> SERVER_FILES{{
    {"query0.bms", &Query0_File},
    {"query1.bms", &Query1_File},
    {"query.dat", &Query_Dat_File},
    {"cview0.bms", &Cview0_File},
    {"cview1.bms", &Cview1_File},
}};

constexpr std::span DATA_FILE_NUMBERS = std::span(ALL_DB_FILES).first<DATA_FILES>();
// Open_Np_File uses one index for this span and for Np_Files, so the np files must come last in
// ALL_DB_FILES, in the order of their numbers.
constexpr std::span NP_FILE_NUMBERS = std::span(ALL_DB_FILES).last<NP_FILES>();

// The handle is stored even when the open failed; For_Open_Files then passes over the entry.
int Keep_Open(DBFILE& entry, File file) {
  entry.fp = std::move(file);
  return entry.fp ? DB_OK : Fail(DB_OPEN_FAILED);
}

int For_Open_Files(std::span<const Db_File> files, const char* verb, auto action) {
  int rc = DB_OK;
  for (const Db_File number : files) {
    DBFILE& entry = Db_Files[number];
    // Taken per file, so that a sync or close does not fall into the middle of a locked transfer.
    const Lock lock(entry.mutex);
    if (!entry.fp || std::invoke(action, entry.fp)) continue;
    Log_Error(Format("cannot %s %s", verb, Db_File_Path(number, MAIN_DB).c_str()));
    rc = DB_WRITE_FAILED;
  }
  return rc;
}

}  // namespace

int Open_Db_Files(Open_Mode mode, bool no_server) {
  if (Word_Dump_On) {
    if (const int rc = Open_Word_Dump_Files()) return rc;
  }
  if (!no_server) {
    Print("Opening Server files\n");
    for (const auto& [name, entry] : SERVER_FILES) {
      if (const int rc = Keep_Open(*entry, File(name, mode))) return rc;
    }
  }
  Print("Opening Data files\n");
  for (const Db_File file : DATA_FILE_NUMBERS) {
    if (const int rc = Keep_Open(Db_Files[file], Db_Fopen(file, mode, MAIN_DB))) return rc;
  }
  return DB_OK;
}

int Open_Np_File(int number, Open_Mode mode) {
  return Keep_Open(Np_Files[number], Db_Fopen(NP_FILE_NUMBERS[number], mode, MAIN_DB));
}

void Start_Db_Writeback() {
  for (const DBFILE& entry : Db_Files) entry.fp.Start_Writeback();
}

int Sync_Db_Files() { return Sync_Db_Files(ALL_DB_FILES); }

int Sync_Db_Files(std::span<const Db_File> files) {
  // Set all of them going before waiting for the first.
  for (const Db_File file : files) Db_Files[file].fp.Start_Writeback();
  return For_Open_Files(files, "sync", &File::Sync);
}

int Close_Data_Files() {
  Close_Word_Dump_Files();
  return For_Open_Files(DATA_FILE_NUMBERS, "close", &File::Close);
}

int Close_Np_Files() { return For_Open_Files(NP_FILE_NUMBERS, "close", &File::Close); }

int Close_Db_Files() {
  const int data_rc = Close_Data_Files();
  const int np_rc = Close_Np_Files();
  // Both groups have been closed by now, whatever the first gave; the data files' failure is the
  // one reported.
  return data_rc != DB_OK ? data_rc : np_rc;
}

void Lock_All_Db_Files() {
  // Each lock waits for the transfer running under that mutex to end. Writers that skip the mutex
  // are not held back.
  for (DBFILE& entry : Db_Files) entry.mutex.lock();
}

}  // namespace karvelon

/*
 * Settles which directories the copy reads from and which it empties. Get_Npdir must run first,
 * since it fills the directory lists that the other functions walk. It takes the source before the
 * destination because each destination directory is checked against the source's directories and
 * files, and it removes nothing itself.
 */
#include "copy/directories.h"

#include <algorithm>
#include <vector>

#include "copy/failure.h"
#include "platform/host/disk.h"
#include "platform/host/path.h"

namespace karvelon {
namespace {

constexpr size_t MIN_DIR_LENGTH = 4;

struct Complaints {
  const char* bad_directory;
  const char* not_full_path;
  const char* bad_data_dir;
};

constexpr Complaints ABOUT_SOURCE{"Invalid Source Directory",
                                  "Please enter the full pathname for source directory",
                                  "Invalid Data.dir in Source Directory"};
constexpr Complaints ABOUT_DESTINATION{"Invalid Destination Directory",
                                       "Please enter the full pathname for destination directory",
                                       "Invalid Data.dir in Destination Directory"};

// Reads up to the third character, so the length must have been checked before. "C:\data" and
// "/data" pass, but "C:data" depends on a current directory and does not.
bool Is_Full_Path(std::string_view path) {
  return Is_Drive_Path(path) ? path[2] == '\\' : path[0] == '/';
}

// The base directory has to be set before its "data.dir" can be read.
void Take_Directories(Database db, std::string_view base, const Complaints& complaints) {
  if (base.size() < MIN_DIR_LENGTH || base.size() > MAX_DIR_LENGTH) {
    Abort_Copy(complaints.bad_directory);
  }
  if (!Is_Full_Path(base)) Abort_Copy(complaints.not_full_path);
  Set_Base_Dir(db, base);
  if (Read_Data_Dir(db) != DB_OK) Abort_Copy(complaints.bad_data_dir);
}

// Directories are compared by what they are, since many paths lead to one.
const char* Objection_To_Emptying(const std::string& directory) {
  const auto id = Identify(directory + '.');  // only a directory has that entry
  if (!id) return "is no directory";
  if (id == Identify(".")) return "is the current directory";
  // Emptying a directory that the source also uses would destroy the data to be copied.
  for (const std::string& source : Db_Dirs[SOURCE_DB]) {
    if (id == Identify(source)) return "is a directory of the source";
  }
  // The listed directories do not settle it alone: the home of each source file is compared as
  // well.
  for (const Db_File file : ALL_DB_FILES) {
    if (id == Identify_Home_Of(Db_File_Path(file, SOURCE_DB))) return "holds a file of the source";
  }
  return nullptr;
}

// The list of directories stays where there is one. By identity, in case the list names its own
// directory again.
std::string_view Kept_In(const std::string& directory) {
  const auto& directories = Db_Dirs[DESTINATION_DB];
  // The list is kept only in the first directory, and only when it names more than one.
  const bool holds_list = directories.size() > 1 && Identify(directory) == Identify(directories[0]);
  return holds_list ? DATA_DIR_FILE : "";
}

}  // namespace

void Get_Npdir(std::string_view source, std::string_view destination) {
  Take_Directories(SOURCE_DB, source, ABOUT_SOURCE);
  if (Locate_Db_Files(SOURCE_DB) != DB_OK) Abort_Copy("Cannot access all files in Source Database");
  Take_Directories(DESTINATION_DB, destination, ABOUT_DESTINATION);
  // All directories are checked before this returns, so one bad entry ends the process while the
  // others are still untouched.
  for (const std::string& directory : Db_Dirs[DESTINATION_DB]) {
    if (const char* objection = Objection_To_Emptying(directory)) {
      Abort_Copy(ABOUT_DESTINATION.bad_directory, directory + ' ' + objection);
    }
  }
}

Drive_Bytes Room_Freed_By_Emptying() {
  Drive_Bytes freed;
  std::vector<File_Id> counted;
  for (const std::string& directory : Db_Dirs[DESTINATION_DB]) {
    const auto id = Identify(directory);
    // Two paths to one directory count once, or its files would be credited twice. Different
    // directories on one drive add up: 300 and 500 bytes give 800.
    if (!id || std::ranges::find(counted, *id) != counted.end()) continue;
    counted.push_back(*id);
    freed[id->device] += Room_Held_By_Files_In(directory, Kept_In(directory));
  }
  return freed;
}

void Empty_Destination() {
  for (const std::string& directory : Db_Dirs[DESTINATION_DB]) {
    Print("Removing files in dir: ");
    // Must keep the same file as Room_Freed_By_Emptying does, or the forecast would not match.
    if (!Remove_Files_In(directory, Kept_In(directory))) {
      Abort_Copy("TWINNEX Failed", "\ncannot empty " + directory);
    }
  }
}

void Sync_Destination_Dirs() {
  for (const std::string& directory : Db_Dirs[DESTINATION_DB]) {
    if (!Sync_Directory(directory)) {
      Abort_Copy("Failed in writing file", "cannot sync " + directory);
    }
  }
}

}  // namespace karvelon

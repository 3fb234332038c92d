// The two databases' directories, and which of them holds each file.
#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "format/layout.h"
#include "platform/host/file.h"

namespace karvelon {

// For the copy program these are the source and the destination.
enum Database : u8 { MAIN_DB, BACKUP_DB };

constexpr size_t MAX_DB_DIRS = 8;
constexpr size_t MAX_DIR_LENGTH = 66;  // without the separator
constexpr u32 MOST_OPEN_FILES = 100;   // enough to hold both databases open
constexpr const char* DATA_DIR_FILE = "data.dir";
constexpr const char* INI_DB_SECTION = "DB";

// Each database's base directory, then those that its "data.dir" lists. All end in a separator.
inline std::array<std::vector<std::string>, 2> Db_Dirs;

// For each file, its entry in Db_Dirs once it has been located.
inline std::array<std::array<std::optional<u8>, DB_FILES>, 2> Db_File_Dir;

// There is a Backup database, and writes are mirrored to it. A save thread may stop the mirror.
inline std::atomic<bool> Backup_On = false;

// Takes both databases' directories from the INI file, and sets Backup_On if it names a Backup.
// Gives DB_FAILED with db_errno set.
[[nodiscard]] int Init_Db_Dirs();

// Makes `directory` the base directory of a database, and its only one.
void Set_Base_Dir(Database db, std::string_view directory);
// Adds the directories that the base directory's "data.dir" lists. Gives DB_FAILED for a bad one.
[[nodiscard]] int Read_Data_Dir(Database db);

// Finds every file in exactly one directory, or prints what is wrong and gives DB_FAILED with
// db_errno set.
[[nodiscard]] int Locate_Db_Files(Database db);

// The length of a database's file when it is shorter than the layout of a ring of npacks packs
// with that dictionary, and so lacks a part that some pack relies on; nothing for a whole one.
[[nodiscard]] std::optional<u64> Short_Length(const File& file, Db_File number,
                                              const GLOB_HDR& hdr);

// The empty path, and no file, for a file that has not been located.
std::string Db_File_Path(Db_File file, Database db);
File Db_Fopen(Db_File file, Open_Mode mode, Database db);

}  // namespace karvelon

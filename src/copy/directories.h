// The directories of the source and of the destination. A failure ends the process.
#pragma once

#include <map>
#include <string_view>

#include "storage/files/file_set.h"

namespace karvelon {

constexpr Database SOURCE_DB = MAIN_DB;
constexpr Database DESTINATION_DB = BACKUP_DB;

// Fills Db_Dirs and locates the source's files. Refuses a destination that cannot be emptied
// without harm to the source or to the current directory.
void Get_Npdir(std::string_view source, std::string_view destination);

// Bytes by drive, the device that Identify gives.
using Drive_Bytes = std::map<u64, u64>;

// What Empty_Destination would give back to each drive, as far as can be seen before.
Drive_Bytes Room_Freed_By_Emptying();

// Removes the files of every destination directory, but not a "data.dir" that lists directories.
void Empty_Destination();

void Sync_Destination_Dirs();

}  // namespace karvelon

// Making the files of a new database. Unless it says otherwise, a function here ends the process
// when it fails. Placing a file needs Get_Free_Sectors to have measured the drives.
#pragma once

#include <string>

#include "storage/files/file_set.h"

namespace karvelon {

constexpr size_t COPY_CHUNK = 64512;

struct Dest_File {
  File file;
  std::string directory;
  std::string path;
  u64 size;  // without the end byte
};

// Creates an empty file in the first directory that has room for it.
Dest_File Create_Dest_File(Database db, Db_File file, u64 size);

// Reads as many chunks as `buffers` holds, writes them, and so on to the end.
void Copy_File_Data(const File& source, const Dest_File& dest, Bytes buffers);

// Adds the end byte, and sets the file on its way to the disk.
void End_Dest_File(const Dest_File& dest);

// Closes an ended file once it has arrived there.
void Close_Dest_File(Dest_File& dest);

// A file of `size` zeros and the end byte; or no file when no directory has room.
File Create_Presized_File(Database db, Db_File file, u64 size);

// Copies through the buffer of Set_Copy_Buffer. Gives DB_OK, DB_READ_FAILED or DB_WRITE_FAILED.
[[nodiscard]] int Copy_File_Block(const File& from, const File& to, u64 from_offset, u64 to_offset,
                                  u64 size);

}  // namespace karvelon

// The files of one copy between the databases. Each is opened when it is first needed and stays
// open, so that it is synced once however many of its regions are copied. Failures are logged.
#pragma once

#include <array>

#include "storage/files/file_set.h"

namespace karvelon {

class File_Pairs {
 public:
  File_Pairs(Database source, Database destination) : from_{source, {}}, to_{destination, {}} {}

  // Copies a region to the same place in the destination, through the buffer of Set_Copy_Buffer.
  [[nodiscard]] int Copy_File_Range(Region region);
  // Reads the start of a region of the source.
  [[nodiscard]] int Read_Source(Region region, Bytes bytes);
  // Syncs and closes every file that was written.
  [[nodiscard]] int Make_Durable();

 private:
  struct Side {
    Database db;
    std::array<File, DB_FILES> files;

    int Open(Db_File file, Open_Mode mode);
  };

  Side from_;
  Side to_;
};

}  // namespace karvelon

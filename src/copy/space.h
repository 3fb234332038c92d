// The room that a database needs, and the room that the destination's drives have.
#pragma once

#include <optional>
#include <string>

#include "copy/directories.h"
#include "storage/files/file_set.h"

namespace karvelon {

constexpr u32 SECTOR_SIZE = 512;

// Reads the source's ring position and db_ghdr, or ends the process.
void LoadHdr();

// The sectors of a database at full size, whatever its packs hold.
u32 Db_Sectors();

// The same, printed.
u32 Get_Db_Sectors();

// Measures the drives of a database's directories, and gives their free sectors, each drive's once,
// as they would be with `freed` bytes more.
u32 Get_Free_Sectors(Database db, const Drive_Bytes& freed = {});

// Measures a directory's drive again.
void Refresh_Free_Bytes(const std::string& directory);

// The first of a database's directories whose drive, when last measured, had room for `size` bytes
// and the end byte.
std::optional<std::string> Directory_With_Room(Database db, u64 size);

}  // namespace karvelon

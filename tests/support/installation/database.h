// A database in which nothing has been stored yet. Neither program creates one.
#pragma once

#include "format/records/glob_hdr.h"
#include "support/files.h"

namespace karvelon::test {

// Creates the directory and the 29 files, sparse, at full size and with the end byte.
void Make_Empty_Database(const fs::path& dir, u16 packs, const GLOB_HDR& glob_hdr);

// Writes the "config.np" of `dir`.
void Make_Config_File(const fs::path& dir, u16 packs);

}  // namespace karvelon::test

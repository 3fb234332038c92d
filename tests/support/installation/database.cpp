/*
 * Gives the two dictionary files their header and each database file a single end byte at the
 * offset the layout computes, which leaves the space before it a hole.
 */
#include "support/installation/database.h"

#include "format/layout.h"

namespace karvelon::test {

void Make_Empty_Database(const fs::path& dir, u16 packs, const GLOB_HDR& glob_hdr) {
  fs::create_directories(dir);
  for (const Db_File file : ALL_DB_FILES) {
    const fs::path path = dir / Db_File_Names[file];
    // Even an empty file is put first, because Poke writes into an existing one.
    Put_File(path, file == GLOB0_DIC || file == GLOB1_DIC ? Stored_Form(glob_hdr) : "");
    Poke(path, Whole_File(file, glob_hdr, packs).size, END_BYTE);
  }
}

void Make_Config_File(const fs::path& dir, u16 packs) {
  constexpr u8 VERSION = 7;
  Put_File(dir / "config.np", Stored_Form(VERSION) + Stored_Form(packs));
}

}  // namespace karvelon::test

/*
 * Copies one database over the other, region by region, through a single File_Pairs that the steps
 * share. A step that returns nonzero ends the copy at once, before the final sync, so DB_OK means
 * that the destination files were also synced and closed.
 */
#include "cleanup/copying/copy_database.h"

#include "cleanup/copying/file_pairs.h"
#include "cleanup/copying/reach.h"
#include "storage/tables/glob_dict.h"

namespace karvelon {
namespace {

// The packs before the range whose records are copied whether or not anything points into them.
constexpr u16 NEAR_PACKS = 3;

int Copy_Whole(File_Pairs& files, Db_File file) {
  return files.Copy_File_Range(Whole_File(file, db_ghdr, npacks));
}

int Copy_Curperm(File_Pairs& files) { return Copy_Whole(files, CURPERM_NP); }
int Copy_Header_File(File_Pairs& files) { return Copy_Whole(files, HEADER_NP); }
int Copy_Glob_Dict(File_Pairs& files, u16 parity) { return Copy_Whole(files, Glob_File(parity)); }

int Copy_Knt_Files(File_Pairs& files) {
  for (const Db_File file : {PRFBMS_KNT, SRCBMS_KNT, FLDBMS_KNT}) {
    if (const int rc = Copy_Whole(files, file)) return rc;
  }
  return DB_OK;
}

int Copy_Pack_Regions(File_Pairs& files, u16 pack) {
  for (const Region region : Pack_Regions(pack, npacks)) {
    if (const int rc = files.Copy_File_Range(region)) return rc;
  }
  return DB_OK;
}

// Walks the packs outside the range from the farthest back to the nearest. With npacks 10 and a
// range of 4, back runs from 6 down to 1: packs 6, 5 and 4 back are copied only if their bit is
// set, packs 3, 2 and 1 back regardless. A range that covers the whole ring starts at 0 and copies
// nothing here.
int Copy_Earlier_Records(File_Pairs& files, Pack_Range range) {
  PACK_BMS reached{};
  if (const int rc = Find_Reached_Packs(files, range, reached)) return rc;
  for (u16 back = npacks - range.Count(); back > 0; --back) {
    const u16 pack = Pack_Before(range.first_pack, back);
    if (back > NEAR_PACKS && !Bms_Test(reached, pack)) continue;
    if (const int rc = files.Copy_File_Range(Records_Area(pack))) return rc;
  }
  return DB_OK;
}

}  // namespace

int Copy_Database(Database source, Database destination, Pack_Range range) {
  File_Pairs files(source, destination);
  if (const int rc = Copy_Curperm(files)) return rc;
  if (const int rc = Copy_Knt_Files(files)) return rc;
  if (const int rc = Copy_Glob_Dict(files, 0)) return rc;
  if (const int rc = Copy_Glob_Dict(files, 1)) return rc;
  for (u16 index = 0; index < range.Count(); ++index) {
    if (const int rc = Copy_Pack_Regions(files, range.Pack(index))) return rc;
  }
  if (const int rc = Copy_Earlier_Records(files, range)) return rc;
  if (const int rc = Copy_Header_File(files)) return rc;
  return files.Make_Durable();
}

}  // namespace karvelon

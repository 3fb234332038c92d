/*
 * Writes the count tables and the profiles' stamps from memory to their files in both the Main and
 * the Backup copy. One user's counts go as a single region; whole families go through Write_Groups
 * in runs of 32 owners, once for each copy. Write_Count_File and Fwrite_User_Srcknt hold the
 * file's mutex around both copies, and so ask for Both_Unlocked underneath.
 */
#include "bitmaps/count_files.h"

#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

// The tables of this many owners go in one transfer.
constexpr u16 GROUP_OWNERS = 32;

int Write_Owner_Counts(const Count_Family& family, u16 owner) {
  return Write_Region(family.kind.Counts_Of(owner, npacks), Bytes_Of(family.tables[owner]),
                      Copies::Both);
}

// To one copy.
int Write_Groups(const Count_Family& family, Copy copy) {
  const Region counts = family.kind.Counts(npacks);
  for (size_t first = 0; first < family.kind.owners; first += GROUP_OWNERS) {
    const auto group = family.tables.Range(first, GROUP_OWNERS);
    // Each owner has npacks summaries in a row, so with 10 packs the second group starts at item
    // 32 * 10 = 320.
    const Region place = counts.Items<BMS_SUM>(first * npacks, group.size());
    if (const int rc = Write_Region(place, Bytes_Of(group), copy)) return rc;
  }
  return DB_OK;
}

// Main gets every group before the Backup gets any.
int Write_Family(const Count_Family& family, Copies copies) {
  return In_Each_Copy(copies, [&](Copy copy) { return Write_Groups(family, copy); });
}

int Write_Count_File(Db_File file) {
  const Lock lock(Db_Files[file].mutex);
  return In_Each_Copy(Copies::Both_Unlocked, [file](Copy copy) {
    for (const Count_Family& family : COUNT_FAMILIES) {
      // Families that share a count file are all written to one copy before the other is begun.
      if (family.kind.count_file != file) continue;
      if (const int rc = Write_Groups(family, copy)) return rc;
    }
    return int{DB_OK};
  });
}

}  // namespace

int Fread_Prfinfo() { return Read_Region(PROFILE_STAMPS, Bytes_Of(Prf_Stamps)); }
int Fwrite_Prfinfo() { return Write_Region(PROFILE_STAMPS, Bytes_Of(Prf_Stamps), Copies::Both); }

int Fwrite_Aprfknt(u16 user) { return Write_Owner_Counts({UALERT_SETS, Ualert_Knt}, user); }
int Fwrite_User_Fldknt(u16 user) { return Write_Owner_Counts({FOLDER_SETS, Fold_Knt}, user); }

int Fwrite_User_Srcknt() {
  const Lock lock(Db_Files[SRCBMS_KNT].mutex);
  return Write_Family({USER_SETS, User_Knt}, Copies::Both_Unlocked);
}

int Fwrite_Kntfbms(Copies copies) {
  assert(copies == Copies::Both || copies == Copies::Both_Unlocked);
  // No mutex is taken on this path, so whoever passes Both_Unlocked must keep other writers off
  // the file.
  if (copies == Copies::Both_Unlocked) return Write_Family({FOLDER_SETS, Fold_Knt}, copies);
  return Write_Count_File(FLDBMS_KNT);
}

int Fwrite_Kntsbms() { return Write_Count_File(SRCBMS_KNT); }
int Fwrite_Kntpbms() { return Write_Count_File(PRFBMS_KNT); }

}  // namespace karvelon

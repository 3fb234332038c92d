#include "bitmaps/count_files.h"

#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

// The tables of this many owners go in one transfer.
constexpr u16 GROUP_OWNERS = 32;

int Write_Owner_Counts(const Count_Family& family, u16 owner) {
  return Write_Region(family.kind.Counts_Of(owner, npacks), Bytes_Of(family.tables[owner]));
}

int Write_Groups(const Count_Family& family, Save_Mode mode) {
  const Region counts = family.kind.Counts(npacks);
  for (size_t first = 0; first < family.kind.owners; first += GROUP_OWNERS) {
    const auto group = family.tables.Range(first, GROUP_OWNERS);
    const Region place = counts.Items<BMS_SUM>(first * npacks, group.size());
    if (const int rc = Write_Region(place, Bytes_Of(group), mode)) return rc;
  }
  return DB_OK;
}

int Write_Count_File(Db_File file) {
  const Lock lock(Db_Files[file].mutex);
  for (const Count_Family& family : COUNT_FAMILIES) {
    if (family.kind.count_file != file) continue;
    if (const int rc = Write_Groups(family, Save_Mode::Unlocked)) return rc;
  }
  return DB_OK;
}

}  // namespace

int Fread_Prfinfo() { return Read_Region(PROFILE_STAMPS, Bytes_Of(Prf_Stamps)); }
int Fwrite_Prfinfo() { return Write_Region(PROFILE_STAMPS, Bytes_Of(Prf_Stamps)); }

int Fwrite_Aprfknt(u16 user) { return Write_Owner_Counts({UALERT_SETS, Ualert_Knt}, user); }
int Fwrite_User_Fldknt(u16 user) { return Write_Owner_Counts({FOLDER_SETS, Fold_Knt}, user); }

int Fwrite_User_Srcknt() {
  const Lock lock(Db_Files[SRCBMS_KNT].mutex);
  return Write_Groups({USER_SETS, User_Knt}, Save_Mode::Unlocked);
}

int Fwrite_Kntfbms(Save_Mode mode) {
  if (mode == Save_Mode::Unlocked) return Write_Groups({FOLDER_SETS, Fold_Knt}, mode);
  return Write_Count_File(FLDBMS_KNT);
}

int Fwrite_Kntsbms(Save_Mode /*mode*/) { return Write_Count_File(SRCBMS_KNT); }
int Fwrite_Kntpbms(Save_Mode /*mode*/) { return Write_Count_File(PRFBMS_KNT); }

}  // namespace karvelon

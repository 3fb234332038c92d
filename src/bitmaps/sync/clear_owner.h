// Emptying a feed slot or a profile that is about to mean something else.
#pragma once

#include <algorithm>

#include "storage/files/transfer.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {

// Clears the owner's bitmap of the current pack, and its counts of all packs, in memory and in the
// files. Only the counts are mirrored: the Backup gets the bitmap when the pack closes.
[[nodiscard]] inline int Clear_Owner(const Count_Family& family, u16 owner, STORY_BMS& current) {
  current = {};
  const Region place = family.kind.Bitmap(CURPACK.cur_packid, owner);
  if (const int rc = Write_Region(place, current, Copies::Main)) return rc;
  std::ranges::fill(family.tables[owner], BMS_SUM{});
  return Write_Region(family.kind.Counts_Of(owner, npacks), Bytes_Of(family.tables[owner]),
                      Copies::Both);
}

}  // namespace karvelon

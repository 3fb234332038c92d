#include "format/layout.h"

#include <algorithm>

namespace karvelon {

u64 Pack_End(Db_File file, u16 pack, bool current, const GLOB_HDR& hdr, u16 packs) {
  u64 end = 0;
  const auto include = [&](Region region) {
    if (region.file == file) end = std::max(end, region.End());
  };
  include(current ? Whole_Curperm(hdr.max_gwords) : RING_POSITION_PLACE);
  include(Header_Slot(pack));
  include(PROFILE_STAMPS);
  for (const Db_File glob : {GLOB0_DIC, GLOB1_DIC}) include(Glob_Layout(glob, hdr, packs).core);
  // A count table holds one entry of each pack for each owner in turn; the last owner's lies
  // furthest.
  for (const Owner_Kind& kind : {FEED_SETS, USER_SETS, PROFILE_SETS, UALERT_SETS, FOLDER_SETS}) {
    include(kind.Counts_Of(kind.owners - 1, packs).Items<BMS_SUM>(pack));
  }
  std::ranges::for_each(Pack_Regions(pack, packs), include);
  include(FOLDER_SETS.Bitmaps(pack));
  return end;
}

Region Whole_File(Db_File file, const GLOB_HDR& hdr, u16 packs) {
  u64 end = 0;
  for (u16 pack = 0; pack < packs; ++pack) {
    end = std::max(end, Pack_End(file, pack, /*current=*/true, hdr, packs));
  }
  return {file, 0, end};
}

}  // namespace karvelon

#include "format/layout.h"

#include <algorithm>

namespace karvelon {

Region Whole_File(Db_File file, const GLOB_HDR& hdr, u16 packs) {
  u64 end = 0;
  const auto include = [&](Region region) {
    if (region.file == file) end = std::max(end, region.End());
  };
  include(Whole_Curperm(hdr.max_gwords));
  include(All_Headers(packs));
  include(PROFILE_STAMPS);
  for (const Db_File glob : {GLOB0_DIC, GLOB1_DIC}) include(Glob_Layout(glob, hdr, packs).core);
  for (const Owner_Kind& kind : {USER_SETS, UALERT_SETS, FOLDER_SETS}) include(kind.Counts(packs));
  for (u16 pack = 0; pack < packs; ++pack) {
    std::ranges::for_each(Pack_Regions(pack, packs), include);
    include(FOLDER_SETS.Bitmaps(pack));
  }
  return {file, 0, end};
}

}  // namespace karvelon

// How many stories a query or a view has, as far as that can be told before all packs are computed.
#pragma once

#include <vector>

#include "format/bitmap.h"

namespace karvelon {

struct Count_Estimate {
  std::vector<BMS_SUM> sums;  // by pack
  u32 total = 0;              // of the known counts alone
  u16 packs = 0;              // those with a count, known or estimated
};

// Gives each pack that is not computed the average of the packs with stories, if there are any.
// The caller holds a Gate_Pass.
Count_Estimate Estimate_Counts(std::span<const BMS_SUM> shared);

}  // namespace karvelon

/*
 * Totals the known story counts and gives packs not yet computed their rounded-up average.
 */
#include "search/objects/estimate.h"

#include "bitmaps/summaries.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

constexpr u32 STORIES_PER_MAP_BYTE = 8 * STORIES_PER_BLOCK;

constexpr u32 Divide_Up(u32 dividend, u32 divisor) { return (dividend + divisor - 1) / divisor; }

}  // namespace

Count_Estimate Estimate_Counts(std::span<const BMS_SUM> shared) {
  Count_Estimate estimate{.sums = Read_Summaries(shared)};
  for (const BMS_SUM& sum : estimate.sums) {
    if (sum.count == 0 || sum.count == NOT_COMPUTED) continue;
    estimate.total += sum.count;
    ++estimate.packs;
  }
  // Without a known count there is no average, and the division would be by zero.
  if (estimate.packs == 0) return estimate;

  // Counts 3 and 4 give 4.
  const u16 average = std::min<u32>(Divide_Up(estimate.total, estimate.packs), MAX_STORIES - 1);
  for (u16 pack = 0; pack < npacks; ++pack) {
    BMS_SUM& sum = estimate.sums[pack];
    if (sum.count != NOT_COMPUTED) continue;
    sum.count = average;
    // Marks every block that the pack's stories can reach, since any might match.
    std::fill_n(sum.blocks.begin(), Divide_Up(Pack_Hdrs[pack].stor, STORIES_PER_MAP_BYTE), 0xFF);
    ++estimate.packs;
  }
  return estimate;
}

}  // namespace karvelon

// Where the stored views and queries lie in the server files. The files have no header and no copy
// in the Backup, and only the summaries in memory tell which of their bitmaps are valid.
#pragma once

#include "format/bitmap.h"
#include "format/records/query.h"

namespace karvelon {

// "cview0.bms" has the even packs and "cview1.bms" the odd ones: a block of combined views for each
// pack, then a block of source views for each.
constexpr u64 VIEW_BLOCK_SIZE = MAX_VIEWS * sizeof(STORY_BMS);

constexpr u64 Combined_View_Offset(u16 pack, u16 view) {
  return pack / 2 * VIEW_BLOCK_SIZE + view * sizeof(STORY_BMS);
}

// Rounded up, because a ring of odd size has one more even pack than odd ones.
constexpr u64 Source_View_Offset(u16 pack, u16 view, u16 packs) {
  return (packs + 1) / 2 * VIEW_BLOCK_SIZE + Combined_View_Offset(pack, view);
}

// "query0.bms" has the even slots and "query1.bms" the odd ones, each slot with all its packs.
constexpr u64 Query_Bms_Offset(u16 pack, u16 slot, u16 packs) {
  return (u64{slot} / 2 * packs + pack) * sizeof(STORY_BMS);
}

// In "query.dat".
constexpr u64 Query_Record_Offset(u16 slot) { return slot * sizeof(QUERY); }

}  // namespace karvelon

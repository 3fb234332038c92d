// What a client starts from: a user's stories or alerts in the current pack, with the summaries of
// the whole ring.
#pragma once

#include <vector>

#include "format/bitmap.h"

namespace karvelon {

// When the stories cannot be had there are none, and the current pack's count is 0.
struct Current_Set {
  u16 pack = 0;
  u16 pack_stories = 0;  // how many it holds in all
  STORY_BMS stories{};
  std::vector<BMS_SUM> sums;  // a copy, with a fresh entry for `pack`; empty for an unknown user
};

Current_Set Get_User_Pack_Bitmap(u16 user);

// One profile's alerts; any number beyond the profiles means all of the user's.
Current_Set Get_Alert_Bitmap(u16 user, u16 profile);

}  // namespace karvelon

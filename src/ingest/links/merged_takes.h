// All takes of a link, gathered into one story.
#pragma once

#include <string>
#include <vector>

#include "format/records/story.h"

namespace karvelon {

struct MERGED_TAKE {
  std::vector<u8> emlnm;  // a part table with only its EM/LNM fields set, and the three parts
  std::string text;
};

struct Merged_Link {
  STORY_HEADING heading;  // of the first take
  PROFILE_BMS prf_hits;   // of all takes, less the profiles that a take's extra part rules out
  STORY_BMS bitmap;
  std::vector<MERGED_TAKE> takes;
};

// Merges the link at Selected_Link, which stays in the table; for the thread that stores stories.
// Gives the number of takes, the failure of Read_Story, or DB_FAILED when no link is selected, it
// has no bitmap, a take has no record, no EM/LNM block or a damaged text, or memory runs out.
[[nodiscard]] int Merge_Link_Takes(Merged_Link& merged);

}  // namespace karvelon

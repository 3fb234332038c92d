// How many stories the rules deleted, and how many were lost.
#pragma once

#include <array>

#include "format/limits.h"

namespace karvelon {

struct Delete_Counts {
  u32 examined_stories;
  std::array<u32, FEED_CODES> by_feed;
  u32 lost_stories;  // wanted, but not stored again: each is named in the log
};

void Log_Delete_Counts(const Delete_Counts& counts);

}  // namespace karvelon

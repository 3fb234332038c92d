// How many stories the rules deleted.
#pragma once

#include <array>

#include "format/limits.h"

namespace karvelon {

struct Delete_Counts {
  u32 examined_stories;
  std::array<u32, FEED_CODES> by_feed;
};

void Log_Delete_Counts(const Delete_Counts& counts);

}  // namespace karvelon

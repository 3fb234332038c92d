// Finding stories by the day and the minute of their arrival. Dates are YYYYMMDD.
#pragma once

#include "format/records/index.h"
#include "format/records/pack_hdr.h"
#include "format/records/story.h"

namespace karvelon {

// The n-th day before `date` on which stories arrived; 0 when the ring holds fewer such days.
u32 Nth_Previous_Date(u32 date, u16 n);
// The pack that a count of n days back leads to, or the oldest one with stories.
u16 Nth_Previous_Date_Pack(u32 date, u16 n);

// Both ends are included.
struct Story_Run {
  u16 first;
  u16 last;
};

// The stories of a range of days, in a pack whose first day is not after `to`. When there are none,
// `first` is above `last`.
Story_Run Run_Of_Days(const PACK_HDR& hdr, u32 from, u32 to);

// Orders an entry against a minute that is sought among the stories of `run`.
int Cmp_Time_Entry(MINUTE_REF entry, u16 minute, Story_Run run);

constexpr int MINUTE_AFTER_PACK = -1;
constexpr int MINUTE_BEFORE_PACK = -2;

// Narrows `run` to the stories of a minute or, if it has none, to the two around it, and gives
// their number. Else gives 0 for an empty pack, one of the two codes above, or DB_READ_FAILED.
[[nodiscard]] int Time_Range_In_Pack(u16 pack, u16 minute, Story_Run& run);

struct Story_Range {
  STORY_ID first;
  STORY_ID last;
};

// Finds the stories of a minute in the whole ring, or the nearest ones if it has none. Gives 1, 0
// for a number that is no minute of the day, or DB_READ_FAILED.
[[nodiscard]] int Locate_Minute(u32 date, u16 minute, Story_Range& range);

}  // namespace karvelon

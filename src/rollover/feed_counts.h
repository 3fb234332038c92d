// How the contents of the current pack split over the feeds, for the statistics report.
#pragma once

#include <array>

#include "format/limits.h"

namespace karvelon {

// The words counted are those that are not in the core dictionary.
struct Feed_Count {
  u32 stories;
  u32 text_bytes;  // as stored
  u32 subjects;    // references
  u32 word_pairs;  // of a word and a story that uses it
  u32 words;       // different ones
  u32 word_hits;   // occurrences
};

struct Feed_Counts {
  std::array<Feed_Count, MAX_FEEDS + 1> feeds;  // by slot; the last takes the stories of no feed
  std::array<u8, MAX_STORIES> story_slots;

  // The indexes may name a story that was refused, and so one past the last.
  u8 Slot_Of(u16 story) const { return story < MAX_STORIES ? story_slots[story] : MAX_FEEDS; }
};

// The first finds each story's feed; the others add their counts to its result.
Feed_Counts Count_Feed_Stories();
void Count_Feed_Text(Feed_Counts& counts);
void Count_Feed_Subjects(Feed_Counts& counts);
void Count_Feed_Words(Feed_Counts& counts);

}  // namespace karvelon

// Stories in bulk: made up from a seed, or read from a file.
#pragma once

#include <vector>

#include "support/files.h"
#include "support/stories/story.h"

namespace karvelon::test {

struct Story_Mix {
  u32 seed = 1;
  u32 per_pack = 0;   // not 0: a pack is closed after so many stories
  u32 sentences = 8;  // on average; 8 gives some 950 bytes, so about half the texts are compressed
  u32 seconds_apart = 20;  // on average
  // Percentages of all stories.
  u32 temporary = 8;
  u32 profile_hits = 15;
  u32 takes = 4;  // later takes of one of the last few stories
  u32 links = 3;  // first stories of a link of two to five
};

// Wire stories of the sample's feeds and profiles, in order of time from 1 March 1996. The words
// follow Zipf's law, with made-up names for a long tail. Feed and sequence number are unique, no
// line falls under a feed's special rules, and a longer run begins with the shorter one's stories.
std::vector<Story> Generate_Stories(size_t count, const Story_Mix& mix = {});

// Each story of the file is a line "YYYYMMDD HHMMSS", the headline, an empty line, the body,
// perhaps a ":TICKER:" and a ":SUBJECT:" line, and a form feed. Lines end in CR LF.
std::vector<Story> Read_Story_File(const fs::path& file);

}  // namespace karvelon::test

// A story before it is stored, and the input that Process_Story takes for it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "format/limits.h"
#include "format/records/story.h"
#include "support/installation/service.h"

namespace karvelon::test {

// Every field has a usable default: Story{.headline = "WHEAT", .body = "Wheat rose.\r\n"}.
struct Story {
  std::string headline = "HEADLINE";
  std::string body = {};      // with its line ends
  std::string tickers = {};   // separated by blanks, without the label
  std::string subjects = {};  // likewise
  u8 feed = PLAIN_FEED;
  u16 seq = 0;
  DB_TIME time = {.hour = 9, .minute = 0, .second = 0, .year = 1996, .month = 3, .day = 1};
  u32 date = 0;  // 0: the date of `time`
  std::vector<u16> profiles = {};
  bool temporary = false;

  // Not 0: this is a later take of the story that was stored so many stories before it.
  u16 continues = 0;

  std::string link_key = {};  // the same for all stories of a link; at most 16 bytes
  bool continued = false;     // more stories of the link follow
  std::optional<STORY_BMS> link_bitmap = {};  // without one, no EM/LNM block is stored
  std::array<std::string, 3> emlnm = {};
  std::string extra = {};

  std::optional<std::string> head = {};  // the header lines; else the headline and a blank line
  std::string trailer = {};              // with its line end
  bool starts_pack = false;              // the writer rolls over before it stores this one
};

struct Story_Input {
  std::vector<u8> buffer;  // the part table, then the parts
  STORY_PARTS parts;       // a copy of that table
  NEW_STORY_HDR hdr;
};

Story_Input Input_For(const Story& story);

// The text that is stored for a story whose tickers and subjects are all accepted as they stand,
// and whose feed changes nothing. That is so for generated stories. Its sections behind the body
// begin lines of their own where the text with its NUL then stays below `limit`.
std::string Expected_Text(const Story& story, size_t limit = TEXT_LIMIT);

}  // namespace karvelon::test

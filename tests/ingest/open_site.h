// A small installation, for the tests that store stories and read them back.
#pragma once

#include <gmock/gmock.h>

#include "format/stored_story.h"
#include "storage/story_store.h"
#include "support/sandbox.h"
#include "support/stories/writer.h"

namespace karvelon {

inline void PrintTo(STORY_ID id, std::ostream* out) { *out << id.pack << ':' << id.story; }

}  // namespace karvelon

namespace karvelon::test {

class Open_Site : public testing::Test {
 protected:
  static User_Maps Maps() {
    User_Maps maps = Sample_Maps();
    std::ranges::copy(std::array<u8, 3>{22, 24, 56}, maps.feeds.begin() + SAMPLE_FEEDS.size());
    return maps;
  }

  // One opening of the database.
  static void While_Open(const std::function<void()>& body, Opening opening = Opening::Alone) {
    In_Own_Process([&] {
      Open_Database(opening);
      body();
    });
  }

  const Sandbox sandbox_;
  const Installation site_{sandbox_.Dir(), {.packs = 4, .maps = Maps()}};
};

// Process_Story alone: nothing is rolled over, saved or released.
inline int Offer(const Story& story) {
  Story_Input input = Input_For(story);
  return Offer_Story(story, input);
}

inline std::string Expanded(const Stored_Story& story) {
  std::string text(Lzw_Text_Length(story.bytes), '\0');
  EXPECT_EQ(Lzw_Expand(story.bytes, text), 0);
  return std::string(Up_To_Nul(text));
}

inline std::string Stored_Text(STORY_ID id) {
  Stored_Story story;
  const int rc = Read_Story(id, story);
  return rc > 0 ? Expanded(story) : "failure " + std::to_string(rc);
}

// The minute of the day of a story that gives no time.
constexpr u16 NINE_O_CLOCK = 9 * 60;

inline DB_TIME March(u8 day, u8 hour = 9, u8 minute = 0) {
  return {.hour = hour, .minute = minute, .second = 0, .year = 1996, .month = 3, .day = day};
}

}  // namespace karvelon::test

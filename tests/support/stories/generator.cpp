/*
 * Writes a plausible news wire from one seeded Dice, so adding or moving a draw changes the
 * stories after it. Each story is drawn fresh, then may become the later take of an earlier one
 * or, failing that, join a link. Both steps can change its feed, so it is numbered last. The
 * clock, the last number of each feed and the open link carry over from story to story.
 */
#include "support/stories/generator.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "support/stories/prose.h"
#include "support/stories/vocabulary.h"

namespace karvelon::test {
namespace {

constexpr u32 COMPANIES = 1200;
constexpr u32 TAKE_REACH = 6;

// No categories, and none that goes by another name in the other subject coding.
constexpr std::array SUBJECTS{"ERNS", "DIVD", "ACOM", "OIL",  "CURR", "JAPN", "GERM",
                              "CAN",  "GRNS", "BNKC", "STL",  "AIR",  "SOFT", "COCO",
                              "SUGR", "BRAZ", "FRAN", "NY",   "TX",   "GNP",  "CPI",
                              "OPEC", "SEC",  "DRUG", "RAIL", "TAX",  "COAL"};

// Uses UTC, so the result does not depend on the machine's time zone: 3600 gives 7:00 on the first
// day. The tm fields count years from 1900 and months from 0.
DB_TIME Time_At(u64 seconds) {
  constexpr std::time_t START = 825660000;  // 1 March 1996, 6:00
  const std::time_t now = START + static_cast<std::time_t>(seconds);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  return {static_cast<u8>(utc.tm_hour),    static_cast<u8>(utc.tm_min),
          static_cast<u8>(utc.tm_sec),     static_cast<u16>(1900 + utc.tm_year),
          static_cast<u8>(1 + utc.tm_mon), static_cast<u8>(utc.tm_mday)};
}

// Companies whose names begin with the same four letters share a ticker.
std::string Ticker_Of(u32 company) {
  const std::string name = Made_Up_Name(company);
  return Capitals(name.substr(0, 4));
}

// Compares whole tokens: "OIL" added to "CURR OIL" changes nothing, and "NY" gives "CURR OIL NY".
void Add_Token(std::string& line, const std::string& token) {
  if (std::ranges::count(Split_At_Blanks(line), token) > 0) return;
  line.append(line.empty() ? "" : " ").append(token);
}

class Wire {
 public:
  explicit Wire(const Story_Mix& mix) : mix_(mix), dice_(mix.seed) {}

  void Add_Story(std::vector<Story>& stories) {
    Story story = Fresh_Story();
    if (!Continue_Story(story, stories)) Join_Link(story, stories.size());
    story.seq = ++last_seq_[story.feed];
    // The first story is not marked, and the test for 0 also guards the division.
    story.starts_pack =
        mix_.per_pack != 0 && !stories.empty() && stories.size() % mix_.per_pack == 0;
    stories.push_back(std::move(story));
  }

 private:
  // No link is open while stories_left is 0; the other fields are then left from the last one.
  struct Open_Link {
    std::string key;
    u8 feed = 0;
    u32 stories_left = 0;
  };

  Story Fresh_Story() {
    const u32 company = dice_.Rank(COMPANIES);
    const std::string name = Made_Up_Name(company);
    seconds_ += dice_.Below(2 * mix_.seconds_apart + 1);
    // Ranges from 1 to twice the mean less 1, so a mean of 8 gives 1 to 15. A mean of 0 is handled
    // apart, as the bound would fall below zero.
    const u32 sentences = mix_.sentences == 0 ? 0 : 1 + dice_.Below(2 * mix_.sentences - 1);
    Story story{.headline = Make_Headline(dice_, name),
                .body = Make_Body(dice_, name, sentences),
                .feed = dice_.Favourite(SAMPLE_FEEDS),
                .time = Time_At(seconds_),
                .temporary = dice_.Percent(mix_.temporary)};

    if (dice_.Percent(60)) Add_Token(story.tickers, Ticker_Of(company));
    if (dice_.Percent(15)) Add_Token(story.tickers, Ticker_Of(dice_.Rank(COMPANIES)));
    for (u32 n = dice_.Below(4); n > 0; --n) Add_Token(story.subjects, dice_.Favourite(SUBJECTS));
    if (dice_.Percent(mix_.profile_hits)) {
      // One profile is certain, so a hit never leaves the list empty. The loop keeps table order,
      // and the list is ascending without duplicates.
      const u16 certain = dice_.Any(SAMPLE_PROFILES).profile;
      for (const auto [profile, owner] : SAMPLE_PROFILES) {
        if (profile == certain || dice_.Percent(10)) story.profiles.push_back(profile);
      }
    }
    return story;
  }

  // A story has at most one later take, and the stories of a link have none.
  bool Continue_Story(Story& story, std::span<const Story> earlier) {
    const u32 back = 1 + dice_.Below(TAKE_REACH);
    if (!dice_.Percent(mix_.takes) || back > earlier.size()) return false;
    // The first story of this span is the one to be continued; any later take of it must lie in
    // the rest.
    const std::span<const Story> since = earlier.last(back);
    if (!since.front().link_key.empty()) return false;
    for (size_t i = 1; i < since.size(); ++i) {
      // The field counts stories back, so since[i] continues the first one exactly when it equals
      // i. With back = 3, since[2].continues == 2 means the place is taken.
      if (since[i].continues == i) return false;
    }
    story.continues = back;
    story.feed = since.front().feed;
    return true;
  }

  void Join_Link(Story& story, size_t number) {
    if (link_.stories_left == 0) {
      if (!dice_.Percent(mix_.links)) return;
      // A new link takes this story as its first. The story's index makes the key unique within
      // the run.
      link_ = {"LINK" + std::to_string(number), story.feed, 2 + dice_.Below(4)};
    } else if (dice_.Percent(60)) {
      return;
    }
    story.feed = link_.feed;
    story.link_key = link_.key;
    // A link of 3 gives true, true, false; the last one brings the count to 0 and so closes the
    // link.
    story.continued = --link_.stories_left > 0;
  }

  Story_Mix mix_;
  Dice dice_;
  u64 seconds_ = 0;
  std::map<u8, u16> last_seq_;
  Open_Link link_;
};

}  // namespace

std::vector<Story> Generate_Stories(size_t count, const Story_Mix& mix) {
  // A new Wire for each call starts the clock, the numbering and the dice afresh.
  Wire wire(mix);
  std::vector<Story> stories;
  stories.reserve(count);
  while (stories.size() < count) wire.Add_Story(stories);
  return stories;
}

}  // namespace karvelon::test

// Who has which story, worked out story by story, and the files read by their plain offsets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bitmaps/owner_bitmaps.h"
#include "support/stories/writer.h"

namespace karvelon::test {

struct Model_Story {
  u16 slot;  // NONE once the slot has gone to another feed
  std::vector<u16> profiles;
  bool live = true;

  bool Hits(u16 profile) const { return std::ranges::count(profiles, profile) != 0; }
  bool Is_In(u32 slots) const { return slot != NONE && (slots >> slot & 1) != 0; }
};

// Enough stories to reach a second block of the summaries. Every profile is hit in every feed, and
// packs with different `variant`s differ.
inline std::vector<Model_Story> Pack_Of_Stories(size_t variant) {
  std::vector<Model_Story> stories(140 - variant);
  for (size_t i = 0; i < stories.size(); ++i) {
    stories[i].slot = (i + variant) % SAMPLE_FEEDS.size();
    for (size_t k = 0; k < SAMPLE_PROFILES.size(); ++k) {
      if ((i + k * variant) % (7 + 6 * (k % 2)) == k) {
        stories[i].profiles.push_back(SAMPLE_PROFILES[k].profile);
      }
    }
  }
  return stories;
}

inline void Store_All(const std::vector<Model_Story>& stories) {
  for (const Model_Story& story : stories) {
    Store_Story(
        {.body = "Wheat rose.\r\n", .feed = SAMPLE_FEEDS[story.slot], .profiles = story.profiles});
  }
}

struct Set_Model {
  User_Maps maps = Sample_Maps();
  std::vector<std::vector<Model_Story>> packs = {};

  STORY_BMS Live_Where(u16 pack, auto wanted) const {
    STORY_BMS bms{};
    for (size_t i = 0; i < packs[pack].size(); ++i) {
      Bms_Assign(bms, i, packs[pack][i].live && wanted(packs[pack][i]));
    }
    return bms;
  }

  STORY_BMS Readable(u16 pack, u16 user) const {
    return Live_Where(pack, [&](auto& story) { return story.Is_In(maps.rights[user]); });
  }

  STORY_BMS Hits(u16 pack, u16 profile) const {
    return Live_Where(pack, [&](auto& story) { return story.Hits(profile); });
  }

  STORY_BMS Alerts(u16 pack, u16 user) const {
    return Live_Where(pack, [&](auto& story) {
      return std::ranges::any_of(story.profiles, [&](u16 p) { return maps.owners[p] == user; });
    });
  }

  BMS_SUM Readable_Part(u16 pack, u16 user, STORY_BMS stories) const {
    Bms_And(stories, Readable(pack, user));
    return Bms_Summary(stories);
  }
};

// The users of the sample, and neighbours of theirs who have nothing.
constexpr std::array<u16, 8> WATCHED_USERS{0, 1, 2, 3, 9, 200, 201, 255};

inline void Expect_Readers_Agree(const Set_Model& model) {
  STORY_BMS bms;
  for (u16 pack = 0; pack < model.packs.size(); ++pack) {
    for (const u16 user : WATCHED_USERS) {
      SCOPED_TRACE(testing::Message() << "pack " << pack << ", user " << user);
      EXPECT_EQ(Get_User_Bms(pack, user, bms), 0);
      EXPECT_EQ(bms, model.Readable(pack, user));
      EXPECT_EQ(Get_Ualert_Bms(pack, user, bms), 0);
      EXPECT_EQ(bms, model.Alerts(pack, user));
    }
    for (const auto [profile, owner] : SAMPLE_PROFILES) {
      EXPECT_EQ(Get_Profile_Bms(pack, profile, bms), 0);
      EXPECT_EQ(bms, model.Hits(pack, profile)) << "pack " << pack << ", profile " << profile;
    }
  }
}

// One pack of one database.
struct Raw_Pack {
  fs::path dir;
  u16 pack;
  size_t packs;

  STORY_BMS Bitmap(const std::string& pair, u16 user) const {
    const fs::path file = dir / (pair + std::to_string(pack % 2) + ".bms");
    return Peek<STORY_BMS>(file, pack / 2 * 262144 + user * 1024);
  }
  BMS_SUM Summary(const char* file, size_t table) const {
    return Peek<BMS_SUM>(dir / file, (table * packs + pack) * 10);
  }
  BMS_SUM User_Count(u16 user) const { return Summary("srcbms.knt", 32 + user); }
  BMS_SUM Alert_Count(u16 user) const { return Summary("prfbms.knt", 1024 + user); }
};

}  // namespace karvelon::test

// The range of packs: how it wraps, grows and empties, and what is copied for it.
#include <algorithm>

#include "cleanup/site.h"

namespace karvelon::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// One story in each pack, with the number of its turn for a headline.
std::vector<Story> One_Per_Pack(u16 packs) {
  std::vector<Story> stories;
  for (u16 turn = 0; turn < packs; ++turn) {
    stories.push_back({.headline = std::to_string(turn), .seq = turn, .starts_pack = turn > 0});
  }
  return stories;
}

TEST(Range, WrapsRoundARingOfOddSize) {
  Site site(One_Per_Pack(7), {.packs = 5});
  site.Request_From(4);
  site.Clean_Up();
  const Raw_Database db(site.Main());
  EXPECT_EQ(db.Current(), 4);
  EXPECT_THAT(Headlines(db.Stories(4)), ElementsAre("4", "5", "6"));
  EXPECT_THAT(Headlines(db.Stories()), ElementsAre("2", "3", "4", "5", "6"));
  EXPECT_THAT(site.Log(),
              ElementsAre("***************  Cleanup Started (4,1)  **************",
                          "Quick Save at Exit (count=2)", "ProcessStory Finished", "Backup Begins",
                          FINISHED, "Story Deleted: ", "Stories Lost=0", "Total=0/3"));
}

// In a ring of odd size the pack before pack 0 is even too, so the file that a roll-over from it
// would write is not the one that pack 0 opens with. Each story brings a global word of its own.
TEST(Range, FromPackZeroOfARingOfOddSizeTheDictionaryIsWhereThePackOpensIt) {
  std::vector<Story> stories = One_Per_Pack(7);
  for (Story& story : stories) story.body = "Zorbax" + std::string(story.seq + 1, 'q') + "\r\n";
  Site site(stories, {.packs = 5});
  site.Request_From(0);
  site.Clean_Up();  // checks that the dictionary of pack 0's file lists every pack's word
  ASSERT_EQ(Raw_Database(site.Main()).Current(), 0);
  // Both files have the dictionary that the clean-up started with, and no roll-over came after.
  const auto header = [&](const char* file) { return File_Text(site.Main() / file, 0, 18); };
  EXPECT_EQ(header("glob0.dic"), header("glob1.dic"));
  EXPECT_EQ(header("glob0.dic")[0], '\0') << "complete";
}

TEST(Range, StoriesBeforeTheRestartPositionAreLeftOut) {
  std::vector<Story> stories = One_Per_Pack(2);
  stories.push_back({.headline = "KEPT"});
  Site site(stories, {.packs = 2});
  site.request.restart_pack = 1;
  site.request.restart_story = 1;
  site.Clean_Up();
  EXPECT_THAT(Headlines(site.Stories()), ElementsAre("KEPT"));
}

TEST(Range, WithoutASurvivorEveryPackIsEmptyOnDisk) {
  std::vector<Story> stories = One_Per_Pack(3);
  for (Story& story : stories) story.temporary = true;
  const Site site(stories, {.packs = 3});
  site.Clean_Up();
  EXPECT_THAT(site.Stories(), IsEmpty());
  for (u16 pack = 0; pack < 3; ++pack) EXPECT_EQ(Raw_Database(site.Main()).Header(pack).stor, 0);
}

TEST(Range, GrowsWhenTheStoriesOutgrowIt) {
  std::vector<Story> stories;
  Add_Stories_That_Outgrow_A_Pack(stories);
  const Site site(stories);
  site.Clean_Up();
  EXPECT_THAT(Headlines(Raw_Database(site.Main()).Stories(1)), ElementsAre("DAY 11", "DAY 12"));
  EXPECT_EQ(site.Stories().size(), 12);
  EXPECT_THAT(site.Log(), Contains("PackRollover"));
  EXPECT_TRUE(fs::exists("NP_STAT.DAT"));
}

TEST(Range, NeverGrowsOntoItsOwnStart) {
  std::vector<Story> stories;
  Add_Stories_That_Outgrow_A_Pack(stories);
  Add_Stories_That_Outgrow_A_Pack(stories);
  for (size_t i = 14; i < stories.size(); ++i) stories[i].time.month = 4;
  stories[13].time.month = 5;
  const Site site(stories, {.packs = 2});
  site.Clean_Up();
  EXPECT_EQ(Raw_Database(site.Main()).Current(), 0);
  EXPECT_EQ(site.Stories().size(), 14);
}

// A trailer is not indexed, but without a label it is read back as part of the body.
TEST(Range, AStoryThatFitsNoPackEndsTheRun) {
  std::string words;
  for (int number = 0; number < 12000; ++number) {
    for (int rest = number, letters = 0; letters < 4; ++letters, rest /= 11) {
      words += "BCFHJKMPQVX"[rest % 11];
    }
    words += number % 12 == 11 ? '\n' : ' ';
  }
  const Site site({{}, {.trailer = words}}, {.max_gwords = 100});
  site.Remember("old");
  EXPECT_EQ(site.Run().status, 1);
  EXPECT_THAT(site.Log(), Contains("ERROR: Process_Story failed <rc=-6>"));
  EXPECT_THAT(site.Log(), Contains("PackRollover").Times(1));
  EXPECT_THAT(site.Changes_Since("old"), IsEmpty());
}

// The links that the live pack left must not be taken for those of the pack before the first.
TEST(Range, TheWholeRingStartsWithoutLinks) {
  const Site site({{.temporary = true},
                   {.headline = "ONE", .link_key = "K", .continued = true},
                   {.headline = "TWO", .link_key = "K", .continued = true}},
                  {.packs = 1});
  site.Clean_Up();
  const auto links =
      Peek<std::array<LINK_HDR, 1>>(site.Main() / "linkhdr.np", sizeof(LINK_FILE_HDR));
  EXPECT_EQ(links[0].ntakes, 2);
}

TEST(Range, OnlyItsOwnRegionsOfTheBackupAreWritten) {
  Site site(One_Per_Pack(6), {.packs = 8});
  site.Request_From(5);
  std::map<std::string, u64> written;
  std::map<std::string, u64> first_offset;
  for (const Traced_Call& call : site.Run().trace) {
    if (call.call != Call::Write || fs::path(call.path).parent_path() != site.Backup()) continue;
    const std::string name = fs::path(call.path).filename();
    written[name] += call.size;
    first_offset.try_emplace(name, call.offset);
  }

  const Raw_Dictionary dict = Raw_Database(site.Main()).Dictionary();
  const u64 glob =
      18 + 11 * (dict.max_syms + dict.max_gwords) + 3 * (65535 + 8680) + 5 * dict.gsect_size;
  const std::vector<std::tuple<std::string, u64, u64>> expected{
      {"curperm.np", 0, 435668 + 2 * dict.max_gwords},
      {"prfbms.knt", 0, 80 * 1280},
      {"srcbms.knt", 0, 80 * 288},
      {"fldbms.knt", 0, 80 * 256},
      {"glob0.dic", 0, glob},
      {"glob1.dic", 0, glob},
      {"np1", 8888322, 8888322},
      {"src1.idx", 2 * 32768, 32768},
      {"alert1.np", 2 * 1048576, 1048576},
      {"user1.bms", 2 * 262144, 262144},
      {"ualert1.bms", 2 * 262144, 262144},
      {"name.idx", 5 * 49152, 49152},
      {"time.idx", 5 * 16384, 16384},
      {"subj.idx", 5 * 57344, 57344},
      {"date.idx", 5 * 40960, 40960 + 4096},
      {"lgdict.np", 5 * 688130, 688130},
      {"cdict.np", 5 * 3411776, 3411776 + 2048},
      {"linkhdr.np", 5 * 280134, 280134},
      {"np2", 16386, 2580480},
      {"np3", 16386, 2580480},
      {"np0", 8888322 + 16386, 2580480},
      {"header.np", 0, 8 * 4404}};
  EXPECT_EQ(written.size(), expected.size());
  for (const auto& [name, offset, size] : expected) {
    EXPECT_EQ(std::pair(first_offset[name], written[name]), std::pair(offset, size)) << name;
  }
}

// The new number of a take goes into its previous take, however far back that lies.
TEST(Range, ADistantPreviousTakeIsBackedUpAndRecovered) {
  std::vector<Story> stories = One_Per_Pack(6);
  stories.back().temporary = true;
  stories.push_back({.headline = "CORRECTION", .continues = 6});
  Site site(stories, {.packs = 6});
  site.Request_From(5);
  site.Remember("old");

  const Run_Result failed = site.Run({.faults = {{.call = Call::Sync, .file = "main/np0"}}});
  EXPECT_THAT(failed.output, HasSubstr("Recover Begins"));
  EXPECT_THAT(site.Changes_Since("old"), IsEmpty());

  site.Clean_Up();
  EXPECT_EQ(site.Stories().front().take_links.next, (STORY_ID{5, 0}));
  EXPECT_EQ(site.Stories().back().take_links.prev, (STORY_ID{0, 0}));
}

// So do the references of a link that the service never released.
TEST(Range, ADistantLinkIsBackedUp) {
  Site site(One_Per_Pack(6), {.packs = 6});
  site.Request_From(5);
  const LINK_FILE_HDR list{.count = 1, .in_use = {1}, .first = 0, .last = 0, .has_bitmap = {}};
  const LINK_HDR link{PLAIN_FEED, 0, 2, LINK_COMPLETED, {{{0, 0}, {4, 0}}}, {'K'}, 0, NONE, 0};
  for (const fs::path& db : {site.Main(), site.Backup()}) {
    Patch_File(db / "linkhdr.np", Link_Slot(4).offset, Stored_Form(list) + Stored_Form(link));
  }
  site.Clean_Up();
  EXPECT_EQ(site.Stories().front().link_refs.next, (STORY_ID{4, 0}));
}

}  // namespace
}  // namespace karvelon::test

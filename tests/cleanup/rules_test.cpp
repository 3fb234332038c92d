// Which stories survive a clean-up, and in what form.
#include <algorithm>
#include <map>
#include <set>

#include "cleanup/site.h"
#include "format/lzw.h"
#include "platform/host/console.h"
#include "support/stories/generator.h"

namespace karvelon::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::Not;
using testing::StartsWith;

// Model divides a story's index by this to find its pack, so the generator must fill packs with
// the same number. Index 449 lies in pack 0 and index 450 in pack 1.
constexpr u32 PER_PACK = 450;

// What a reader sees of a story.
auto Seen(const std::string& headline, const std::string& text, u8 feed, u16 seq, DB_TIME time,
          const Members& profiles, const std::string& link_key, bool live, bool temporary) {
  // The time is compared in seconds, and the profiles as a list, so their order counts. Model
  // takes them from a set, which means a stored story must have them ascending and without
  // duplicates.
  return std::tuple(headline, text, feed, seq, Db_Time_To_Secs(time), profiles, link_key, live,
                    temporary);
}
using Seen_Story = decltype(Seen({}, {}, {}, {}, {}, {}, {}, {}, {}));

// The rules, applied to the stories as they first came in.
std::vector<Seen_Story> Model(const std::vector<Story>& stories, std::string_view letters) {
  // The two conditions are independent, and a story must meet both. A temporary story with profile
  // 2 fails under "T" and under "P", and passes under "PT".
  const auto passes = [&](const Story& story) {
    const bool hit = std::ranges::any_of(story.profiles, [](u16 p) { return p == 1 || p == 2; });
    return (!story.temporary || letters.find('T') != letters.npos) &&
           (!hit || letters.find('P') != letters.npos);
  };
  // Turns the distance back that each take carries into a step forward. If story 7 has continues =
  // 2, next_take[5] becomes 7. A distance of 0 marks a story that begins a chain.
  std::map<size_t, size_t> next_take;
  for (size_t i = 0; i < stories.size(); ++i) {
    if (stories[i].continues != 0) next_take[i - stories[i].continues] = i;
  }

  std::vector<Seen_Story> survivors;
  for (size_t first = 0; first < stories.size(); ++first) {
    const Story& story = stories[first];
    // A later take does not survive as a story of its own. It is reached through the chain of its
    // first take.
    if (story.continues != 0) continue;
    std::set<u16> profiles(story.profiles.begin(), story.profiles.end());
    bool live = passes(story);
    size_t take = first;
    // One take that passes is enough to keep the whole chain. A take in a later pack counts as
    // passing whatever its flags are: a chain from 449 to 450 is live, because 450 / 450 differs
    // from 449 / 450.
    while (next_take.contains(take)) {
      take = next_take[take];
      profiles.insert(stories[take].profiles.begin(), stories[take].profiles.end());
      // The rules have not been applied to a later pack yet.
      live = live || passes(stories[take]) || take / PER_PACK != first / PER_PACK;
    }
    // A story in a link stays even when no take passes, because its neighbours refer to it. It is
    // then expected with live = false.
    if (!live && story.link_key.empty()) continue;
    // The survivor is a mixture: the headline comes from the last take and the profiles from all
    // takes, while text, feed, number, time, link key and temporary flag stay those of the first.
    survivors.push_back(Seen(stories[take].headline, Expected_Text(story), story.feed, story.seq,
                             story.time, {profiles.begin(), profiles.end()}, story.link_key, live,
                             story.temporary));
  }
  return survivors;
}

// The stories of every link that has ended point at one another under their new numbers.
void Expect_Links_Whole(const std::vector<Raw_Story>& stories, const std::vector<Story>& input) {
  // A key whose last story is still marked as continued is passed over. Each closed link is
  // checked once, at the input story that closes it.
  for (const Story& last : input) {
    if (last.link_key.empty() || last.continued) continue;
    std::vector<STORY_ID> ids{NO_STORY};
    std::vector<LINK_REFS> found;
    for (const Raw_Story& story : stories) {
      if (story.link_key != last.link_key) continue;
      ids.push_back(story.id);
      found.push_back(story.link_refs);
    }
    // With NO_STORY at both ends, story i has its own number at ids[i + 1], the previous one at
    // ids[i] and the next at ids[i + 2], without special cases at the ends. For three stories a, b
    // and c, the middle one must hold {a, c, c, a}: first, last, next and previous.
    ids.push_back(NO_STORY);
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i], (LINK_REFS{ids[1], ids[found.size()], ids[i + 2], ids[i]}));
    }
  }
}

// The parameter holds the letters that are appended to the compression options. The same string
// goes to Model, so program and model work from the same rules.
class Option_Letters : public testing::TestWithParam<const char*> {};

TEST_P(Option_Letters, SurvivorsMatchTheModel) {
  // At 450 stories to a pack, 1000 stories take three packs: two full ones and one of 100. So
  // chains and links can cross a pack boundary.
  const auto input = Generate_Stories(
      1000, {.per_pack = PER_PACK, .temporary = 20, .profile_hits = 30, .takes = 15, .links = 10});
  const Site site(input, {.comp_options = std::string("3    ") + GetParam()});
  site.Clean_Up();

  const std::vector<Raw_Story> stories = site.Stories();
  const std::vector<Seen_Story> expected = Model(input, GetParam());
  // The sizes must agree before the loop indexes both lists. Inside it the assertions are fatal
  // too, since one missing or extra story would shift all that follow.
  ASSERT_EQ(stories.size(), expected.size());
  for (size_t i = 0; i < stories.size(); ++i) {
    const Raw_Story& s = stories[i];
    ASSERT_EQ(Seen(s.headline, s.text, s.feed, s.seq, s.time, s.profiles, s.link_key, s.live,
                   s.temporary),
              expected[i]);
    // A chain has become a single story by now, so no survivor may still refer to another take.
    ASSERT_EQ(s.take_links, NO_TAKE_LINKS);
  }
  Expect_Links_Whole(stories, input);
  // The first figure counts every story that is gone, including later takes that were merged into
  // their first. A chain of three takes that survives as one story adds two.
  EXPECT_EQ(site.Log().back(), Format("Total=%zu/1000", 1000 - stories.size()));
  EXPECT_THAT(site.Log(), Contains(StartsWith("Quick Save of Current Pack (count=408) {")));
}

// Covers each letter alone, neither and both, because a story can be temporary and have a hit at
// once.
INSTANTIATE_TEST_SUITE_P(Rules, Option_Letters, testing::Values("", "P", "T", "PT"));

TEST(Rules, OnlyAnOldPlaceholderWithAContinuationIsDeletedAsMore) {
  const Story placeholder{
      .headline = "*GONE", .body = "  (MORE) \r\n", .feed = 5, .time = March(2), .continued = true};
  std::vector<Story> input;
  // Each variant gets a link key of its own, made from its index before the change is applied.
  // Unless closed is false, a second story with the same key and no continuation follows it, so
  // the placeholder really is continued.
  const auto add = [&](void (*change)(Story&), bool closed = true) {
    Story story = placeholder;
    story.link_key = "K" + std::to_string(input.size());
    change(story);
    input.push_back(story);
    if (closed) input.push_back({.feed = story.feed, .time = March(2), .link_key = story.link_key});
  };
  // The first four variants must all be deleted: the plain one, one with "@" before the star, and
  // two that have the headline in a head with and without line ends.
  add([](Story&) {});
  add([](Story& story) { story.headline = "@*GONE"; });
  add([](Story& story) { story.head = "*GONE\r\n\r\n\r\n"; });
  add([](Story& story) { story.head = "*GONE"; });
  // From here on each variant breaks one condition: no star, a day after the cutoff, another feed,
  // one leading blank fewer in the body, and no story that continues it. The cutoff day itself
  // still counts as old, since the deleted ones are of March 2.
  add([](Story& story) { story.headline = "NO STAR"; });
  add([](Story& story) { story.headline = "*NEWER", story.time = March(3); });
  add([](Story& story) { story.headline = "*FEED", story.feed = 7; });
  add([](Story& story) { story.headline = "*BODY", story.body = " (MORE) \r\n"; });
  add([](Story& story) { story.headline = "*OPEN"; }, false);
  Site site(input);
  site.request.cutoff_date = 19960302;

  // With -h nothing goes: all 17 stories stay, nine variants and eight that close them. The next
  // run works on that result and deletes four.
  site.Clean_Up({"-h"});
  EXPECT_EQ(site.Stories().size(), input.size());

  site.Clean_Up({"+Verbose"});
  Lines headlines = Headlines(site.Stories());
  // The closing stories have the default headline, so this leaves just the variants.
  std::erase(headlines, "HEADLINE");
  EXPECT_THAT(headlines, ElementsAre("NO STAR", "*NEWER", "*FEED", "*BODY", "*OPEN"));
  // "[5,4]" says that feed 5 lost four stories. The second element is made a std::string because
  // both elements of the list must have one type for the matcher to deduce it.
  EXPECT_THAT(site.Log(), IsSupersetOf({"INFO: Story Deleted: 5 3/2 9:0 " + Format("%30s", "*GONE"),
                                        std::string("[5,4], ")}));
}

TEST(Rules, AStoryOfAFeedWithoutASlotIsDeletedAndCounted) {
  constexpr std::array<u8, 13> FEEDS{0, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 255};
  // One story more than there are feeds to try. The last keeps its valid feed and is the one
  // survivor.
  const Site site(std::vector<Story>(FEEDS.size() + 1));
  for (u16 story = 0; story < FEEDS.size(); ++story) {
    site.Poke_Both(Record_Place({0, story}), offsetof(STORY_RECORD, feedId), FEEDS[story]);
  }
  site.Clean_Up();

  EXPECT_EQ(site.Stories().size(), 1);
  const Lines log = site.Log();
  EXPECT_THAT(log, Contains("WARNING: Invalid feedId (0,12,255)"));
  // Feeds are listed ten to a line. Feed 255 gets a warning instead of an entry, so the list has
  // 12 entries while the total counts 13 deleted stories.
  EXPECT_THAT(Lines(log.end() - 5, log.end()),
              ElementsAre("Story Deleted: ",
                          "[0,1], [200,1], [201,1], [202,1], [203,1], [204,1], [205,1], [206,1], "
                          "[207,1], [208,1], ",
                          "[209,1], [210,1], ", "Stories Lost=0", "Total=13/14"));
}

TEST(Rules, LongLinesAndLongTextsComeThroughUnchanged) {
  std::vector<Story> input;
  // Ten lengths with two fillers give 20 stories. Each line occurs alone in the head, alone in the
  // body and behind a word, so a break at any of these places would show in the text.
  for (size_t length = 114; length <= 123; ++length) {
    for (const char filler : {'A', '-'}) {
      const std::string line(length, filler);
      input.push_back({.body = line + "\r\n\r\nword " + line + "\r\n", .head = line + "\r\n\r\n"});
    }
  }
  input.push_back({.body = std::string(63400, '=') + "\r\n"});
  input.push_back({.body = "No line end"});
  const Site site(input);
  site.Clean_Up();

  const std::vector<Raw_Story> stories = site.Stories();
  ASSERT_EQ(stories.size(), input.size());
  for (size_t i = 0; i < input.size(); ++i) EXPECT_EQ(stories[i].text, Expected_Text(input[i]));
}

// At the largest length that storing takes, by the old rule and by the exact length, whatever line
// end the head gets. A story without a head but with ticker and subject lines, at the old rule's
// largest, is stored in a block whose stated length is 63491, its sections on lines of their own.
TEST(Rules, TheLongestStoriesThatCanBeStoredComeThroughUnchanged) {
  constexpr size_t OLD_ALLOWANCE = 28;  // for the head's end and the labelled lines, and the NUL
  const auto with_body = [](Story story, size_t length) {
    // "Wheat rose.\r\n" is 13 characters long, so the body comes out at exactly the given length.
    story.body = "Wheat rose.\r\n" + std::string(length - 13, '.');
    return story;
  };
  std::vector<Story> input;
  for (const std::string head : {"H\r\n", ""}) {
    for (const bool labelled : {false, true}) {
      const Story story{.tickers = labelled ? "IBM GM" : "",
                        .subjects = labelled ? "OIL GRNS" : "",
                        .head = head};
      // The labelled values take 6 + 1 + 8 + 1 = 16 characters here, each with one separator.
      const size_t lines = labelled ? story.tickers.size() + 1 + story.subjects.size() + 1 : 0;
      input.push_back(with_body(story, TEXT_LIMIT - 1 - OLD_ALLOWANCE - head.size() - lines));
      // Expected_Text is measured while the body is still empty, so it gives the size of
      // everything around the body. The further 1 is for the NUL.
      input.push_back(with_body(story, TEXT_LIMIT - 1 - (Expected_Text(story).size() + 1)));
    }
  }
  const Site site(input);
  const std::vector<Raw_Story> stored = site.Stories();
  ASSERT_EQ(stored.size(), input.size());
  // Stories are added in pairs, old rule first, so index 6 is the labelled story without a head at
  // the old rule's limit, and index 7 the same story at the exact limit.
  EXPECT_EQ(stored[6].text.size() + 1 + sizeof(LZW_BLOCK), 63491);
  site.Clean_Up();

  const std::vector<Raw_Story> stories = site.Stories();
  ASSERT_EQ(stories.size(), input.size());
  // Compares whole records with those read before the clean-up. As a plain bool, a failure does
  // not print eight texts of this size.
  EXPECT_TRUE(stories == stored);
  for (size_t i = 0; i < input.size(); ++i) EXPECT_EQ(stories[i].text, Expected_Text(input[i]));
  EXPECT_EQ(stories[7].text.size() + 1, TEXT_LIMIT - 1);
}

TEST(Rules, LabelledLinesMoveBehindTheBody) {
  const Site site(
      {{.body = ":SUBJECT: OIL\r\n:SUBJECT: COAL\r\none\r\n:TICKER: IBM\r\n:INTCKR:X\r\n"
                ":PAGE: 7\r\n:OTHER: two\r\n",
        .head = "TOP\r\n:INTCKR:Y\r\n\r\n"},
       {.head = "NO BLANK LINE"},
       {.body = "one\r\n:TICKER: QABC IBM", .head = "OPEN"}});
  site.Clean_Up();

  ASSERT_EQ(site.Stories().size(), 3);
  // Of two :SUBJECT: lines the later one wins. :INTCKR: is dropped from the body but stays in the
  // head, and the unknown label :OTHER: stays where it was. The rest follow in a fixed order:
  // page, ticker, subject.
  EXPECT_EQ(site.Stories()[0].text,
            "TOP\r\n:INTCKR:Y\r\n\r\none\r\n:OTHER: two\r\n:PAGE: 7\r\n:TICKER: IBM\r\n"
            ":SUBJECT: COAL\r\n");
  EXPECT_EQ(site.Stories()[1].text, "NO BLANK LINE\r\n");
  // The list that the body ends with keeps its last token.
  EXPECT_EQ(site.Stories()[2].text, "OPEN\r\none\r\n:TICKER: QABC IBM\r\n");
  EXPECT_THAT(site.Log(), IsSupersetOf({"Stories Lost=0", "Total=0/3"}));
}

TEST(Rules, AProfileThatChangedHandsLosesItsHit) {
  const Site site({{.time = March(2), .profiles = {10, 11, 20}}});
  const u32 stored = Db_Time_To_Secs(March(2));
  for (const fs::path& db : {site.Main(), site.Backup()}) {
    // Sets the times of profiles 10 and 11. The first equals the story's time and the hit stays;
    // the second is one second later, so the hit belongs to an earlier holder and goes.
    Poke(db / "prfinfo.dat", 10 * sizeof(u32), std::array{stored, stored + 1});
  }
  site.Clean_Up();
  EXPECT_THAT(site.Stories().at(0).profiles, ElementsAre(10, 20));
}

TEST(Rules, LinkStoriesAreStoredOnRequestAndNeverKept) {
  const Site site({{.headline = "ONE", .link_key = "K", .continued = true},
                   {.headline = "TWO", .time = March(2), .temporary = true, .link_key = "K"}},
                  {.comp_options = "3"});
  site.Clean_Up({"+L"});
  const std::vector<Raw_Story> stories = site.Stories();
  ASSERT_THAT(Headlines(stories), ElementsAre("ONE", "TWO", "LINK STORY: ONE"));
  // TWO is temporary and the options lack "T", so it stays for the sake of its link alone and is
  // not live.
  EXPECT_FALSE(stories[1].live);
  const Raw_Story& list = stories[2];
  EXPECT_TRUE(list.live && list.temporary && list.link_key.empty());
  EXPECT_EQ(list.time, March(2));
  EXPECT_EQ(list.seq, 0xFFFF);
  EXPECT_THAT(list.text, HasSubstr("0:1 03/02/96 09:00 TWO\r\n"));

  // With temporary stories kept, it is still told from the stories of a feed.
  Put_File("KARVELON.INI", Format("[DB]\r\nNPDIR=%s\r\nBACKUP=%s\r\nCOMPOPTIONS=3    T\r\n",
                                  site.Main().c_str(), site.Backup().c_str()));
  // The later switch wins, so no new list is written, and the old one must vanish even though "T"
  // now keeps temporary stories.
  site.Clean_Up({"+L", "-L"});
  EXPECT_THAT(Headlines(site.Stories()), ElementsAre("ONE", "TWO"));
  // Three stories went in and two came out, yet none is counted as deleted: the list is left out
  // of that figure.
  EXPECT_EQ(site.Log().back(), "Total=0/3");
}

TEST(Rules, EmlnmPartsTravelOnlyWithALinkThatIsStillOpen) {
  const auto take = [](const char* key, bool continued) {
    return Story{.link_key = key,
                 .continued = continued,
                 .link_bitmap = STORY_BMS{1},
                 .emlnm = {"first", "", "third"}};
  };
  const Site site({take("ENDED", true), take("ENDED", false), take("OPEN", true)});
  const std::string output = site.Clean_Up({"+V"});

  const std::vector<Raw_Story> stories = site.Stories();
  EXPECT_EQ(stories.at(0).tail + stories.at(1).tail, "");
  const auto table = Load<EMLNM_BLOCK>(Bytes_Of(stories.at(2).tail)).table;
  // Offsets in the table count from two bytes into the tail. The empty second part takes no room,
  // and as the substring runs to the end, nothing may follow the third.
  EXPECT_EQ(stories[2].tail.substr(2 + table.emlnm1_off), "firstthird");
  EXPECT_EQ(stories[2].tail.substr(2 + table.emlnm3_off, table.emlnm3_len), "third");
  EXPECT_EQ(stories[2].text, "HEADLINE\r\n\r\n");
  EXPECT_THAT(output, HasSubstr("Discarding EM/LNM info (100) bytes for story (0,1)!\n"));
  EXPECT_THAT(output, HasSubstr("Keeping EM/LNM info (100) bytes for story (0,2)!\n"));
}

TEST(Rules, SwitchesReachTheLibrary) {
  const Site site(std::vector<Story>(50, {.body = "Up 1995 " + std::string(1000, '.') + "\r\n"}));
  // Opens the database anew at each call, because every run rewrites it.
  const auto words = [&] { return Raw_Database(site.Main()).Words(0); };

  std::string output = site.Clean_Up({"+X", "/Q", "+", "word"});
  EXPECT_THAT(output, HasSubstr("(0/49)  >>HEADLINE<<\n"));
  EXPECT_THAT(output, Not(HasSubstr("(0/48)")));
  EXPECT_TRUE(site.Stories().at(0).compressed);
  const Raw_Words with_numbers = words();

  // Again the later switch wins: -n undoes +N, and "1995" is the one word that disappears from the
  // pack. /n with a number is a different switch and sets the compression minimum, here above the
  // 1022 characters of each text.
  output = site.Clean_Up({"+N", "-n", "/n1200", "+v"});
  EXPECT_THAT(output, HasSubstr("(0/48)A >>HEADLINE<<\n"));
  EXPECT_FALSE(site.Stories().at(0).compressed);
  EXPECT_EQ(words().local.size() + 1, with_numbers.local.size());

  // A zero, a missing number and a word all end up as 0, which is refused before the status file
  // is touched. The clean-up therefore stays requested.
  for (const char* arg : {"/N0", "/N", "/Nabc"}) {
    const Run_Result run = site.Run({.args = {arg}});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "Entering DB Cleanup!\nERROR: Invalid CMIN_BYTES(0)!\n");
    EXPECT_EQ(Status_In(site.Main()), site.request);
  }
}

TEST(Rules, ADamagedBlockCostsItsOwnStoryOnly) {
  const Story story{.body = std::string(900, '.') + "\r\n"};
  const Site site(std::vector<Story>(6, story));
  const auto offsets = Peek<std::array<u16, 7>>(site.Backup() / "np0", 0);
  // 0xF804 is 63492, one more than the largest stated length that a stored story reaches.
  site.Poke_Both(Text_Area(0), offsets[0], LZW_BLOCK{.total = 0xF804, .stored = offsets[1]});
  site.Poke_Both(Text_Area(0), offsets[1], LZW_BLOCK{.total = 900, .stored = 800});
  // The block's header stays intact here and the damage is in the data behind it, hence a
  // different error code from the two above.
  site.Poke_Both(Text_Area(0), offsets[3] + sizeof(LZW_BLOCK), u32{0xFFFFFFFF});
  // Main would not open with these offsets; its own copy of the story is broken otherwise.
  site.Poke_Backup(Text_Offsets_Area(0), 6 * sizeof(u16), static_cast<u16>(offsets[5] + 0xF800));
  Poke(site.Main() / "np0", Text_Area(0).offset + offsets[5], LZW_BLOCK{.total = 900, .stored = 1});
  EXPECT_THAT(site.Clean_Up(), HasSubstr("Stories Lost = 4\n"));

  // Stories 2 and 4 remain. The four lost ones are not counted as deleted, so the total still
  // reads 0/6.
  EXPECT_EQ(site.Stories().size(), 2);
  EXPECT_THAT(
      site.Log(),
      IsSupersetOf(
          {"WARNING: cannot read story(0,0) <rc=-4>", "WARNING: Story Lost: (0,0) HEADLINE",
           "WARNING: cannot read story(0,1) <rc=-4>", "WARNING: Story Lost: (0,1) HEADLINE",
           "WARNING: cannot read story(0,3) <rc=-18>", "WARNING: Story Lost: (0,3) HEADLINE",
           "WARNING: cannot read story(0,5) <rc=-10>", "WARNING: Story Lost: (0,5) HEADLINE",
           "Stories Lost=4", "Total=0/6"}));
}

// The first take's record comes from the cache of its pack, and that of its later take in the next
// pack is read alone, before that pack's block. Either failure makes the run recover.
TEST(Rules, AFailedReadOfRecordsIsLoggedOnlyForAWholeBlock) {
  Site site({{.headline = "FIRST"}, {.headline = "LATER", .continues = 1, .starts_pack = true}});
  site.Remember("old");
  const Region record = Record_Place({1, 0});
  // This run only records the calls. The databases are put back afterwards so that the runs with a
  // fault start from the same state and make the same calls up to it.
  const Call_Trace trace = site.Run().trace;
  site.Return_To("old");
  for (const bool whole_block : {false, true}) {
    SCOPED_TRACE(whole_block ? "block" : "record");
    // The last such read is the story loop's: the start reads the records too, to compare them.
    const auto read = std::find_if(trace.rbegin(), trace.rend(), [&](const Traced_Call& call) {
      // Both reads begin at the same offset, as the record is the first of its pack. Only the size
      // tells them apart.
      return call.call == Call::Read && call.Is_On("backup/np1") && call.offset == record.offset &&
             (call.size == sizeof(STORY_RECORD)) != whole_block;
    });
    ASSERT_NE(read, trace.rend());
    // Turns the reverse iterator into an index from the front: for the last of 10 calls, rend -
    // read is 1 and the index must be 9, so the distance is counted from the other end.
    const Fault fault = Fault_At(trace, trace.rend() - read - 1, Effect::Cut_Short);
    EXPECT_EQ(site.Run({.faults = {fault}}).status, 1);
    const Lines log = site.Log();
    EXPECT_THAT(log, Contains("Recover Begins"));
    Lines told;
    std::ranges::copy_if(log, std::back_inserter(told), [](const std::string& line) {
      return line.find("hdlbuf") != std::string::npos;
    });
    EXPECT_EQ(told, whole_block ? Lines{"ERROR: cannot read hdlbuf(1,0) <rc=-4>"} : Lines{});
    // Recovery must restore both databases completely. The second pass of the loop relies on this
    // too, since it starts without another Return_To.
    EXPECT_THAT(site.Changes_Since("old"), testing::IsEmpty());
  }
}

TEST(Rules, ABadReferenceEndsTheChainOfTakes) {
  const std::vector<TAKE_LINKS> references{
      {{0, 0}, {0, 0}},        // to itself
      {{99, 0}, {99, 0}},      // no such pack
      {{0, 60000}, NO_STORY},  // no such story
      {{0, 4}, NO_STORY},      // whose target does not point back
      NO_TAKE_LINKS,
  };
  std::vector<Story> input;
  for (const char* headline : {"A", "B", "C", "D", "E"}) input.push_back({.headline = headline});
  const Site site(input);
  for (u16 story = 0; story < references.size(); ++story) {
    // The links go into Backup alone, and the run must still go through with Main's records
    // holding different ones. Every story has to come out separate and in order, neither merged
    // nor dropped.
    site.Poke_Backup(Record_Place({0, story}), offsetof(STORY_RECORD, take_links),
                     references[story]);
  }
  site.Clean_Up();
  EXPECT_THAT(Headlines(site.Stories()), ElementsAre("A", "B", "C", "D", "E"));
}

}  // namespace
}  // namespace karvelon::test

// A clean-up gives back each story that storing accepted: its text byte for byte, its record field
// for field, and the same hits for its words, tickers and subjects.
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "cleanup/site.h"
#include "ingest/parse/story_text.h"
#include "platform/host/console.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::IsSupersetOf;
using testing::Not;

// They cut the header at a '>', and strip a slug from a headline.
constexpr u8 PARENTHESIS_FEED = 22;
constexpr u8 SLUG_FEED = 56;
// It drops the filing lines that begin a body.
constexpr u8 FILING_FEED = 7;

Installation_Options With_Feeds_Of_Every_Rule() {
  Installation_Options options;
  options.maps.feeds[SAMPLE_FEEDS.size()] = PARENTHESIS_FEED;
  options.maps.feeds[SAMPLE_FEEDS.size() + 1] = SLUG_FEED;
  return options;
}

// What searches find of one story, by the files' own indexes.
struct Hits {
  std::set<std::pair<std::string, u16>> words;  // the word's key, and its place in the text
  std::set<u32> symbols;
  std::set<u16> subjects;
};

// Those of one pack, by story number. A story that did not fit the pack may have left some under
// the number behind the last.
std::vector<Hits> Hits_Of(const Raw_Database& db, u16 pack) {
  std::vector<Hits> hits(db.Header(pack).stor + 1);
  const auto add = [&](const std::string& key, const Raw_Postings& postings) {
    for (const auto [story, place] : postings) hits.at(story).words.insert({key, place});
  };
  const Raw_Words words = db.Words(pack);
  for (const auto& [number, postings] : words.core) add("#" + std::to_string(number), postings);
  for (const auto& [word, postings] : words.global) add(word, postings);
  for (const auto& [word, postings] : words.local) add(word, postings);
  for (const auto& [code, members] : db.Symbols(pack)) {
    for (const u16 story : members) hits.at(story).symbols.insert(code);
  }
  for (const auto& [code, members] : db.Subjects(pack)) {
    for (const u16 story : members) hits.at(story).subjects.insert(code);
  }
  return hits;
}

struct Shape {
  std::string name;
  Story story;
  // Stored as storing wrote texts before each section behind the body got a line of its own. That
  // is how it stores a text again, and so for a feed without rules as it first stored it then.
  bool old_form = false;
};

struct Stored {
  std::vector<Raw_Story> stories;
  std::vector<Hits> hits;
};

// All that Main holds, oldest first.
Stored Read_Main(const Site& site, size_t count) {
  const Raw_Database db(site.Main());
  Stored stored{db.Stories(), {}};
  std::map<u16, std::vector<Hits>> packs;
  for (const Raw_Story& story : stored.stories) {
    const u16 pack = story.id.pack;
    if (!packs.contains(pack)) packs[pack] = Hits_Of(db, pack);
    stored.hits.push_back(packs[pack].at(story.id.story));
  }
  EXPECT_EQ(stored.stories.size(), count);
  return stored;
}

// Stores the shapes in Main, each under a number of its own, copies Main to the Backup, and asks
// for a clean-up of all that they fill.
void Store_Shapes(Site& site, const std::vector<Shape>& shapes) {
  In_Own_Process([&] {
    site.Enter();
    Open_Database();
    for (size_t i = 0; i < shapes.size(); ++i) {
      Story story = shapes[i].story;
      story.seq = static_cast<u16>(i + 1);
      Storing_Again = shapes[i].old_form;
      Store_Story(story);
    }
    Storing_Again = false;
    Save_Database();
  });
  Copy_Directory(site.Main(), site.Backup());
  site.request = Whole_Ring_Request(site.Main());
}

// Cleans the shapes up, and compares each story with itself before.
void Expect_Given_Back(const std::vector<Shape>& shapes) {
  Site site({}, With_Feeds_Of_Every_Rule());
  Store_Shapes(site, shapes);
  const Stored before = Read_Main(site, shapes.size());
  const std::string output = site.Clean_Up();
  EXPECT_THAT(output, HasSubstr("Stories Lost = 0\n"));
  const Stored after = Read_Main(site, shapes.size());
  ASSERT_EQ(after.stories.size(), before.stories.size());

  for (size_t i = 0; i < shapes.size(); ++i) {
    const Raw_Story& old = before.stories[i];
    const Raw_Story& now = after.stories[i];
    SCOPED_TRACE(shapes[i].name);
    EXPECT_EQ(now.text, old.text);
    EXPECT_EQ(now.record, old.record);
    EXPECT_EQ(std::tie(now.live, now.temporary), std::tie(old.live, old.temporary));
    EXPECT_EQ(after.hits[i].words, before.hits[i].words);
    EXPECT_EQ(after.hits[i].symbols, before.hits[i].symbols);
    EXPECT_EQ(after.hits[i].subjects, before.hits[i].subjects);
  }
}

const std::string BODY = "Zorbax cocoa rose.\r\nArrivals were 155,221 bags.\r\n";

TEST(Fidelity, EveryShapeThatStoringTakesComesBackWhole) {
  const std::string nul_head{"HEAD\0LINE\r\n\r\n", 13};
  const std::string long_line = std::string(130, 'z') + " rose";
  std::string long_list = "QA";
  while (long_list.size() < 120) long_list += " QA";
  Expect_Given_Back({
      {"a head without a line end", {.body = BODY, .head = "BAHIA COCOA REVIEW"}},
      {"a head of LF", {.body = BODY, .head = "HEADLINE\n"}},
      {"a head of CR", {.body = BODY, .head = "HEADLINE\r"}},
      {"a head ending in blanks", {.body = BODY, .head = "HEADLINE\r\n  "}},
      {"a head with a NUL", {.body = BODY, .head = nul_head}},
      {"a head of two lines", {.body = BODY, .head = "TOP\r\nSECOND"}},
      {"a head without a line end, alone", {.head = "HEADLINE"}},
      {"the same, with lists", {.tickers = "QABC", .subjects = "OIL", .head = "HEADLINE"}},
      {"a blank line that LF joins", {.body = "\nzorbax\r\n", .head = "HEADLINE\r\n\r\n"}},
      {"a blank line that CR joins", {.body = "\rzorbax\r\n", .head = "HEADLINE\r\n\r\n"}},
      {"a head's line end that LF joins", {.body = "\nzorbax\r\n", .head = "HEADLINE\r\n"}},
      {"no head, and a body that begins with LF", {.body = "\nzorbax\r\n", .head = ""}},
      {"a feed's story headed as a link story", {.headline = "LINK STORY: ZORBAX"}},
      {"two issuer lines",
       {.body = "ISSUER: ONE\r\nISSUER: TWO\r\nZorbax.\r\n", .feed = FILING_FEED}},
      {"a symbol line, then an issuer line",
       {.body = "SYMBOL: ONE\r\nISSUER: TWO\r\nZorbax.\r\n", .feed = FILING_FEED}},
      {"a mark in the body",
       {.body = "A>B zqadqx\r\n\r\nRest.", .feed = PARENTHESIS_FEED, .head = "HEADLINE"}},
      {"a slug on a slug", {.headline = "AM-AM-HEADLINE", .feed = SLUG_FEED}},
      {"an open last line", {.body = "Zorbax rose", .tickers = "QABC", .subjects = "OIL"}},
      {"a last line of blanks", {.body = BODY + "  ", .tickers = "QABC", .subjects = "OIL"}},
      {"a body cut short by a NUL",
       {.body = {"Zorbax rose\0\r\n", 14}, .tickers = "QABC", .subjects = "OIL"}},
      {"a long open last line", {.body = long_line, .tickers = "QABC"}},
      {"an open page line", {.body = BODY, .tickers = "QABC", .trailer = ":PAGE: 7"}},
      {"a page line behind an open line",
       {.body = "Zorbax rose", .subjects = "OIL COAL", .trailer = ":PAGE: 7\r\n"}},
      // As older texts have them, the sections glued to the line before.
      {"an open last line, then",
       {.body = "Zorbax rose", .tickers = "QABC", .subjects = "OIL"},
       true},
      {"a last line of blanks, then",
       {.body = BODY + "  ", .tickers = "QABC", .subjects = "OIL"},
       true},
      {"a body cut short by a NUL, then",
       {.body = {"Zorbax rose\0\r\n", 14}, .tickers = "QABC GM", .subjects = "OIL"},
       true},
      {"a long open last line, then", {.body = long_line, .subjects = "COAL"}, true},
      {"an open page line, then", {.body = BODY, .tickers = "QABC", .trailer = ":PAGE: 7"}, true},
      {"a page line behind an open line, then",
       {.body = "Zorbax rose", .subjects = "OIL", .trailer = ":PAGE: 7\r\n"},
       true},
      {"an open page line behind an open line, then",
       {.body = "Zorbax rose", .tickers = "IBM", .trailer = ":PAGE: 7"},
       true},
      // A label in the body's own last line, in a shape that storing never writes behind it.
      {"an open subject list", {.body = "Zorbax rose :SUBJECT: OIL"}},
      {"an empty ticker list", {.body = "Zorbax rose :TICKER: \r\n"}},
      {"a ticker list behind two blanks", {.body = "Zorbax rose:TICKER:  QABC\r\n"}},
      {"a ticker list with a blank behind", {.body = "Zorbax rose :TICKER: QABC \r\n"}},
      {"two blanks between tickers", {.body = "Zorbax rose:TICKER: QABC  IBM\r\n"}},
      {"a ticker list too long to be written", {.body = "Zorbax:TICKER: " + long_list + "\r\n"}},
      {"a long line cut in front of a label",
       {.body = std::string(119, 'z') + " :TICKER: QABC rest\r\nMore.\r\n"}},
      // A label behind other text in the body's own last line, in the shape that storing writes:
      // the story's index, which names no tickers or subjects, tells it from a glued section.
      {"a ticker label behind a blank", {.body = "Zorbax rose :TICKER: QFZZ\r\n"}},
      {"a ticker label glued to a word", {.body = "Zorbax rose:TICKER: QFZZ\r\n"}},
      {"a subject label behind a blank", {.body = "Zorbax rose :SUBJECT: OIL\r\n"}},
      {"a ticker label, then", {.body = "Zorbax rose :TICKER: QFZZ\r\n", .subjects = "OIL"}, true},
      // The same in a closed pack, whose index is sorted, beside a glued section that is one.
      {"a ticker label in a closed pack", {.body = "Zorbax:TICKER: QFZZ\r\n", .starts_pack = true}},
      {"a glued section in a closed pack", {.body = "Zorbax rose", .tickers = "QFZZ"}, true},
      {"the next pack's first", {.body = BODY, .starts_pack = true}},
  });
}

// Whether a label is a section's is judged by the index of the story's own pack: one pack's story
// with a ticker section says nothing of the story under that number in the next.
TEST(Fidelity, ALabelIsJudgedByItsOwnPacksIndex) {
  Expect_Given_Back({
      {"a glued section, first of a closed pack", {.body = "Zorbax rose", .tickers = "QFZZ"}, true},
      {"a ticker label, first of the next",
       {.body = "Zorbax:TICKER: QFZZ\r\n", .starts_pack = true}},
      {"the current pack's first", {.body = BODY, .starts_pack = true}},
  });
}

// Combinations of the shapes above. KARVELON_FIDELITY="STORIES SEED" asks for a longer run.
TEST(Fidelity, CombinedShapesComeBackWhole) {
  size_t count = 300;
  u32 seed = 19;
  if (const char* run = std::getenv("KARVELON_FIDELITY")) std::istringstream(run) >> count >> seed;

  const std::string nul{"\0", 1};
  const std::vector<std::string> heads{"",
                                       "HEADLINE",
                                       "HEADLINE\r\n",
                                       "HEADLINE\r\n\r\n",
                                       "HEADLINE\n",
                                       "HEADLINE\r",
                                       "HEADLINE\r\n  ",
                                       "HEAD" + nul + "LINE\r\n\r\n",
                                       "TOP\r\nSECOND",
                                       "TOP\r\n\r\nMORE\r\n\r\n",
                                       "A>B zqadqx",
                                       "AM-AM-CA-HEADLINE\r\n"};
  const std::vector<std::string> bodies{"",
                                        BODY,
                                        "Zorbax rose",
                                        "\nzorbax\r\n",
                                        "\rzorbax\n",
                                        BODY + "  ",
                                        "Zorbax" + nul + "rose\r\n",
                                        "A>B zqadqx\r\n\r\nRest.",
                                        "ISSUER: ONE\r\nISSUER: TWO\r\nZorbax.\r\n",
                                        "SYMBOL: ONE\r\nISSUER: TWO\r\n",
                                        std::string(130, 'q') + " rose",
                                        "One.\r\n\r\nTwo:\r\n"};
  const std::vector<std::string> tickers{"", "QABC", "IBM GM", "QABC XYZ T"};
  const std::vector<std::string> subjects{"", "OIL", "COAL CA", "AK GRNS COCO"};
  const std::vector<std::string> trailers{"", ":PAGE: 7\r\n", ":PAGE: 12", ":PAGE: 3\n"};
  const std::vector<std::string> headlines{"HEADLINE", "LINK STORY: ZORBAX", "AM-AM-HEADLINE"};
  const std::vector<u8> feeds{PLAIN_FEED, FILING_FEED, PARENTHESIS_FEED, SLUG_FEED};

  std::mt19937 random(seed);
  const auto any = [&](const auto& choices) {
    return choices[std::uniform_int_distribution<size_t>(0, choices.size() - 1)(random)];
  };
  std::vector<Shape> shapes;
  for (size_t i = 0; i < count; ++i) {
    Story story{.headline = any(headlines),
                .body = any(bodies),
                .tickers = any(tickers),
                .subjects = any(subjects),
                .feed = any(feeds),
                .head = any(heads),
                .trailer = any(trailers)};
    // An older text of a feed with rules cannot be made here: storing again leaves them out.
    const bool old_form = story.feed == PLAIN_FEED && random() % 2 == 0;
    shapes.push_back({Format("story %zu of seed %u", i, seed), story, old_form});
  }
  Expect_Given_Back(shapes);
}

// A story filled up to a text of `length` characters, with `last` as its body's last line.
Story Of_Length(size_t length, const std::string& last) {
  const std::string line =
      "Zorbax cocoa rose in the port of Ilheus." + std::string(20, '.') + "\r\n";
  std::string body;
  const size_t room = length - Expected_Text({.headline = "LOST", .body = last}).size();
  while (body.size() + 2 * line.size() < room) body += line;
  body += std::string(room - body.size() - LINE_END.size(), '.') + "\r\n" + last;
  return {.headline = "LOST", .body = body};
}

// Storing took these, and the clean-up cannot store them again: each is lost alone, named and
// counted, and the run goes on with the next.
TEST(Fidelity, AStoryThatCannotBeStoredAgainIsLostAndTheRunGoesOn) {
  const struct {
    const char* name;
    Story lost;
    Lines args;
  } cases[] = {
      // The longest text that storing takes. The clean-up moves the ticker line behind the body
      // and writes it as storing does, with CR LF.
      {"a ticker line ending in CR", Of_Length(TEXT_LIMIT - 2, ":TICKER: QABC\r"), {}},
      // Compressed in the service, and too long stored raw.
      {"a long text that the switch /N leaves raw",
       Of_Length(TEXT_LIMIT - 4, "Zorbax fell.\r\n"),
       {"/N63488"}},
  };
  for (const auto& [name, story, args] : cases) {
    SCOPED_TRACE(name);
    Site site({}, With_Feeds_Of_Every_Rule());
    Store_Shapes(site, {{"before", {.headline = "BEFORE", .body = BODY, .subjects = "OIL"}},
                        {"lost", story},
                        {"after", {.headline = "AFTER", .body = BODY, .tickers = "QABC"}}});
    const Stored before = Read_Main(site, 3);
    EXPECT_THAT(site.Clean_Up(args), HasSubstr("Stories Lost = 1\n"));
    EXPECT_THAT(site.Log(), IsSupersetOf({"WARNING: Process_Story failed <rc=-19>",
                                          "WARNING: Story Lost: (0,1) LOST", "Stories Lost=1"}));
    const Stored after = Read_Main(site, 2);
    ASSERT_EQ(after.stories.size(), 2);
    for (const size_t i : {0, 1}) {
      const size_t was = i == 0 ? 0 : 2;
      EXPECT_EQ(after.stories[i].text, before.stories[was].text);
      EXPECT_EQ(after.stories[i].record, before.stories[was].record);
      EXPECT_EQ(after.hits[i].words, before.hits[was].words);
      EXPECT_EQ(after.hits[i].symbols, before.hits[was].symbols);
      EXPECT_EQ(after.hits[i].subjects, before.hits[was].subjects);
    }
  }
}

// A story that the disk refuses says nothing against the story: Main comes back from the Backup
// whole, and the request is done with.
TEST(Fidelity, AStoryThatTheDiskRefusesEndsTheRunAndMainIsRecovered) {
  // Texts that do not shrink, so that the second does not fit the cache beside the first and has
  // it written out.
  std::mt19937 random(19);
  std::vector<Story> stories(3);
  for (Story& story : stories) {
    for (int line = 0; line < 400; ++line) {
      for (int c = 0; c < 98; ++c) story.body += static_cast<char>('!' + random() % 94);
      story.body += "\r\n";
    }
  }
  const Site site(stories);
  site.Remember("old");
  // The first write of np0 empties the pack's table of text offsets as the range is emptied.
  const Run_Result run = site.Run({.faults = {{Call::Write, "main/np0", 2}}});
  ASSERT_TRUE(run.struck);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_THAT(site.Log(), IsSupersetOf({"ERROR: Process_Story failed <rc=-5>", "Recover Begins",
                                        FINISHED, "Stories Lost=0"}));
  EXPECT_THAT(run.output, Not(HasSubstr("Stories Lost =")));
  EXPECT_THAT(site.Changes_Since("old"), IsEmpty());
  EXPECT_THAT(Check(site.Main()), IsEmpty());
  EXPECT_EQ(Status_In(site.Main()), std::nullopt);
}

// The file has the form of tests/support/stories/generator.h, like the one that scripts/bench
// takes, and is given as KARVELON_STORY_FILE. The test has no stories of its own to do without it.
TEST(Fidelity, RealStoriesWithAHeadOfTheirHeadlineAloneComeBackWhole) {
  const char* file = std::getenv("KARVELON_STORY_FILE");
  if (file == nullptr) GTEST_SKIP() << "KARVELON_STORY_FILE names no story file";
  std::vector<Shape> shapes;
  for (Story& story : Read_Story_File(file)) {
    if (shapes.size() == 2000) break;
    story.head = story.headline;
    shapes.push_back({story.headline, story});
  }
  Expect_Given_Back(shapes);
}

// What only a generated link story has: a feed may send its headline, and even no number.
TEST(Fidelity, OnlyAGeneratedLinkStoryIsPassedOver) {
  const Site site({{.headline = "ONE", .link_key = "K", .continued = true},
                   {.headline = "TWO", .time = March(2), .link_key = "K"},
                   {.headline = "LINK STORY: THREE", .seq = 7, .temporary = true},
                   {.headline = "LINK STORY: FOUR", .seq = NONE}},
                  {.comp_options = "3    T"});
  site.Clean_Up({"+L"});
  const Lines fed{"ONE", "TWO", "LINK STORY: THREE", "LINK STORY: FOUR"};
  std::vector<Raw_Story> stories = site.Stories();
  ASSERT_EQ(stories.size(), 5);
  EXPECT_EQ(stories[2].headline, "LINK STORY: ONE");
  stories.erase(stories.begin() + 2);
  EXPECT_EQ(Headlines(stories), fed);

  site.Clean_Up({"-L"});
  EXPECT_EQ(Headlines(site.Stories()), fed);
}

}  // namespace
}  // namespace karvelon::test

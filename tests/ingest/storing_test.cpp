#include "format/keys.h"
#include "ingest/parse/header_lines.h"
#include "ingest/parse/headline_check.h"
#include "ingest/parse/story_text.h"
#include "ingest/process_story.h"
#include "ingest/records/story_records.h"
#include "ingest/story_state.h"
#include "ingest/words/classify.h"
#include "open_site.h"
#include "platform/shared_segments.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"
#include "storage/text_job.h"
#include "support/checker/check.h"
#include "support/checker/raw_database.h"
#include "support/faults/faults.h"
#include "support/installation/dictionaries.h"
#include "support/stories/generator.h"

namespace karvelon::test {
namespace {

using testing::IsEmpty;
using Storing = Open_Site;

void Expect_Stored(std::span<const Story> stories) {
  for (u16 number = 0; const Story& story : stories) {
    const STORY_ID id{0, number++};
    STORY_RECORD record;
    ASSERT_EQ(Get_Story_Record(id, record), DB_OK);
    const NEW_STORY_HDR given = Input_For(story).hdr;
    ASSERT_TRUE(record.headline == given.headline && record.story_time == given.story_time &&
                record.prf_hits == given.prf_hits &&
                record.name_key == Make_Key11(story.feed, story.seq))
        << "story " << id.story;
    ASSERT_EQ(Stored_Text(id), Expected_Text(story));
  }
}

TEST_F(Storing, GivesStoriesBackFromMemoryFromTheFileAndAfterAReopening) {
  const auto stories = Generate_Stories(300);
  While_Open([&] {
    Store_Stories(stories);
    ASSERT_GT(CURPACK.cur_hdr->stor, 2 * Hdr_Ring_Size);
    ASSERT_GT(CURPACK.cur_hdr->nseg, 2);
    Expect_Stored(stories);
    Save_Database();
    Expect_Stored(stories);
  });
  While_Open([&] { Expect_Stored(stories); });

  EXPECT_THAT(Check(site_.Main()), IsEmpty());
  const auto raw = Raw_Database(site_.Main()).Stories();
  ASSERT_EQ(raw.size(), stories.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    EXPECT_EQ(raw[i].text, Expected_Text(stories[i]));
    EXPECT_EQ(raw[i].temporary, stories[i].temporary);
  }
}

TEST_F(Storing, KeepsAStoryThatEndsOnOrRunsOverASegmentsEnd) {
  While_Open([] {
    CMIN_BYTES = TEXT_LIMIT;
    const size_t overhead = sizeof(LZW_BLOCK) + Expected_Text({}).size() + 1;
    std::vector<Story> stories;
    for (const size_t stored : {32768, 32768, 40000, 40000}) {
      stories.push_back({.body = std::string(stored - overhead, '.')});
      Store_Story(stories.back());
      Expect_Stored(stories);
    }
    EXPECT_EQ(CURPACK.text_offsets[2], 0);
    Roll_Over();
    Expect_Stored(stories);
  });
}

// Every word of the headline and the body takes a position.
void Add_To_Model(Raw_Words& model, const Story& story, u16 number) {
  const std::string text = '\0' + story.headline + "\r\n\r\n" + story.body;
  u16 position = 0;
  for (auto start = text.begin();
       (start = std::find_if(start, text.end(), Is_Word_Char)) != text.end();) {
    const auto end = std::find_if_not(start, text.end(), Is_Word_Char);
    const std::string word(start, end);
    const Raw_Posting posting{number, position++};
    const Word_Class found = Classify_Word(word, start[-1], *end);
    if (found.kind == Word_Class::Function_Word) model.core[found.code].push_back(posting);
    if (found.kind == Word_Class::Ordinary) {
      const auto code = Sample_Core_Number(word);
      (code ? model.core[*code] : model.local[Coded_Word(word)]).push_back(posting);
    }
    start = end;
  }
}

TEST_F(Storing, IndexesEveryWordOfHeadlineAndBodyAndNothingBehindThem) {
  auto stories = Generate_Stories(200, {.profile_hits = 0});
  Raw_Words model;
  for (u16 number = 0; Story & story : stories) {
    story.feed = PLAIN_FEED;
    story.trailer = ":PAGE: unindexed\r\n";
    Add_To_Model(model, story, number++);
  }
  While_Open([&] {
    Index_Numbers_On = true;
    Store_Stories(stories);
    Save_Database();
  });
  ASSERT_GT(model.core.size(), 200);
  ASSERT_GT(model.local.size(), 50);
  EXPECT_TRUE(Raw_Database(site_.Main()).Words(0) == model);
}

TEST_F(Storing, WithSavesAndReopeningsInBetweenEqualsStoringInOneGo) {
  const auto stories = Generate_Stories(280, {.takes = 0, .links = 20});
  Fill(site_, stories);

  const Sandbox elsewhere;
  const Installation piecemeal(elsewhere.Dir(), {.maps = Maps()});
  size_t done = 0;
  for (const size_t count : {1, 127, 72, 80}) {  // the second stop is where the ring wraps
    Fill(piecemeal, std::span(stories).subspan(std::exchange(done, done + count), count));
  }
  EXPECT_THAT(Changed_Files(site_.Main(), piecemeal.Main()), IsEmpty());
}

// A refused story takes its subjects, categories and tickers back out of the pack, or the next
// story would get them. The way to a subject's newest reference must lead back too: the next story
// puts GRNS in the slot of the refused story's OIL, and then indexes OIL.
TEST_F(Storing, ARefusedStoryLeavesThePackAsIfItHadNeverCome) {
  const std::string too_long(TEXT_LIMIT, '.');
  std::vector<std::pair<Story, int>> offered{
      {{.body = "Oil rose.\r\n", .tickers = "IBM", .subjects = "OIL"}, 0},
      {{.body = too_long, .tickers = "ZZQX IBM", .subjects = "OIL GRNS AFRC"}, DB_TOO_LONG},
      {{.body = "Grain fell.\r\n", .tickers = "GM IBM", .subjects = "GRNS OIL"}, 0},
  };
  // Local symbols up to one short of the table's end. A new one then finds the table full.
  for (int symbol = 0; symbol < MAX_LOCAL_SYMS - 3;) {
    std::string tickers;
    for (int n = 0; n < 25 && symbol < MAX_LOCAL_SYMS - 3; ++n, ++symbol) {
      tickers += {static_cast<char>('Q' + symbol / 676), static_cast<char>('A' + symbol / 26 % 26),
                  static_cast<char>('A' + symbol % 26), ' '};
    }
    offered.push_back({{.tickers = tickers, .subjects = "GOLD"}, 0});
  }
  offered.push_back({{.tickers = "IBM NEWX", .subjects = "OIL CA"}, DB_PACK_FULL});
  offered.push_back({{.body = too_long, .tickers = "GM", .subjects = "GOLD OIL"}, DB_TOO_LONG});
  offered.push_back({{.body = "Oil fell.\r\n", .tickers = "IBM", .subjects = "CA OIL GOLD"}, 0});

  While_Open([&] {
    for (const auto& [story, result] : offered) {
      if (result == 0) {
        Store_Story(story);
      } else {
        ASSERT_EQ(Offer(story), result) << story.subjects;
      }
    }
    ASSERT_EQ(CURPACK.cur_hdr->lsym, MAX_LOCAL_SYMS - 1);
    Save_Database();
  });
  std::vector<Story> kept;
  for (const auto& [story, result] : offered) {
    if (result == 0) kept.push_back(story);
  }
  const Sandbox elsewhere;
  const Installation without(elsewhere.Dir(), {.packs = 4, .maps = Maps()});
  Fill(without, kept);
  EXPECT_THAT(Changed_Files(site_.Main(), without.Main()), IsEmpty());
}

TEST_F(Storing, MirrorsAClosedPackAndWhatIsLaterWrittenIntoIt) {
  auto stories = Generate_Stories(150, {.takes = 10, .links = 20});
  stories.push_back({.time = stories.back().time, .continues = 140, .starts_pack = true});
  While_Open(
      [&] {
        Store_Stories(stories);
        Roll_Over();
      },
      Opening::Service);
  const Raw_Database backup(site_.Backup());
  ASSERT_EQ(backup.Stories().size(), stories.size());
  EXPECT_EQ(backup.Stories()[10].take_links.next, (STORY_ID{1, 0}));
  EXPECT_TRUE(backup.Stories() == Raw_Database(site_.Main()).Stories());
  EXPECT_THAT(Changed_Files(site_.Main(), site_.Backup()), IsEmpty());
}

TEST_F(Storing, BuildsTheTextByTheRulesOfTheFeed) {
  const std::string cut_line = "IBM" + std::string(106, ' ') + "MSFT GM";
  const std::string filing = "ISSUER: A\r\nSYMBOL: B\r\nText";
  const std::vector<std::pair<Story, std::string>> cases{
      {{.body = "Text", .head = ""}, "\r\n\r\nText"},
      {{.head = "H"}, "H\r\n"},
      {{.head = "H\r\n"}, "H\r\n\r\n"},
      {{.body = {"A\0B", 3}, .head = "H", .trailer = {"T\0U", 3}}, "H\r\nA\r\nT"},
      {{.body = "A", .tickers = "IBM", .head = "H", .trailer = ":PAGE: 7"},
       "H\r\nA\r\n:PAGE: 7\r\n:TICKER: IBM\r\n"},
      {{.tickers = "  ibm   GM IBM toolong.", .head = "H"}, "H\r\n:TICKER: IBM GM\r\n"},
      {{.tickers = cut_line, .head = "H"}, "H\r\n:TICKER: IBM\r\n"},
      {{.subjects = "AFRC QQQ CA", .head = "H"}, "H\r\n:SUBJECT: CA AFRC\r\n"},
      {{.subjects = "AFRC ALGE", .head = "H"}, "H\r\n:SUBJECT: ALGE\r\n"},
      {{.subjects = "CA AK", .feed = 56, .head = "AM-AK-CA--FED"}, "FED\r\n:SUBJECT: CA AK\r\n"},
      {{.subjects = "CAN", .feed = 56, .head = "BC-CA-FED"}, "CA-FED\r\n:SUBJECT: CAN\r\n"},
      {{.feed = 56, .head = "AM-FED"}, "AM-FED\r\n"},
      {{.feed = 22, .head = "ABC>DEF\r\n"}, "ABC\r\n\r\n"},
      {{.feed = 22, .head = "ABC>"}, "ABC\r\n"},
      {{.body = filing, .feed = 7, .head = "A>B"}, "A>B\r\nText"},
      {{.body = "SYMBOL: B", .feed = 7, .head = "H"}, "H\r\n"},
      {{.body = filing, .head = "H"}, "H\r\n" + filing},
  };
  // Stored again, a text keeps what the rules made of it, and its sections as they were written.
  const std::vector<std::pair<Story, std::string>> again{
      {{.body = "A", .tickers = "IBM", .head = "H", .trailer = ":PAGE: 7"},
       "H\r\nA:PAGE: 7:TICKER: IBM\r\n"},
      {{.subjects = "CA AK", .feed = 56, .head = "AM-AK-CA--FED"},
       "AM-AK-CA--FED\r\n:SUBJECT: CA AK\r\n"},
      {{.feed = 22, .head = "ABC>DEF\r\n"}, "ABC>DEF\r\n\r\n"},
      {{.body = filing, .feed = 7, .head = "A>B"}, "A>B\r\n" + filing},
  };
  While_Open([&] {
    for (const auto& [story, text] : cases) EXPECT_EQ(Stored_Text(Store_Story(story)), text);
    Storing_Again = true;
    for (const auto& [story, text] : again) EXPECT_EQ(Stored_Text(Store_Story(story)), text);
    Storing_Again = false;

    Seq_Lines_On = Intckr_On = true;
    Feed_Code_Names[PLAIN_FEED] = "PF";
    Story_Input input =
        Input_For({.tickers = "ibm ?", .seq = 42, .temporary = true, .trailer = "T\n"});
    ASSERT_EQ(Process_Story(input.buffer, input.hdr), 0);
    EXPECT_EQ(Stored_Text(input.hdr.new_id),
              "HEADLINE\r\n\r\n:SEQ: PF 00042  Temporary\r\nT\n:INTCKR: ibm ?\r\n:TICKER: IBM\r\n");
    EXPECT_EQ(Headline_Text(input.hdr.headline), "00042 HEADLINE");
  });
}

TEST_F(Storing, JudgesWhatToIndexByHeadlineAndProfiles) {
  Put_File("skiptext.hdl", "*STOCKS\r\n");
  Put_File("skiptxtc.hdl", "OLD\r\n");
  Put_File("skipnum.hdl", "??dow\r\n");
  using enum Number_Filter;
  const std::vector<std::tuple<Story, bool, Number_Filter>> cases{
      {{.headline = "@*rpt: X", .feed = 24}, true, Off},
      {{.headline = "Rpt - X", .feed = 11}, false, Off},
      {{.headline = "RPT - X", .feed = 11}, true, Off},
      {{.headline = "REPEATING: X"}, false, Off},
      {{.headline = "Add 2: US STOCKS"}, true, Off},
      {{.headline = "Add 12: US STOCKS"}, false, Off},
      {{.headline = "Add: CORRECTION: US STOCKS"}, false, Off},
      {{.headline = "rptg:US STOCKS", .profiles = {1}}, true, Off},
      {{.headline = "RPTG: A B DOW", .profiles = {1}}, false, All},
      {{.profiles = {2}}, false, Without_Capital},
      {{.profiles = {10}}, false, Off},
      {{.headline = "OLD", .time = March(1)}, true, Off},
      {{.headline = "OLD", .time = March(2)}, false, Off},
  };
  While_Open([&] {
    Index_Numbers_On = Cutoff_Skip_On = true;
    Cutoff_Date = 19960301;
    for (const auto& [story, stopped, filter] : cases) {
      Store_Story(story);
      EXPECT_EQ(Stop_Indexing, stopped) << story.headline;
      EXPECT_EQ(Number_Filter_Mode, filter) << story.headline;
    }
  });
}

TEST_F(Storing, RefusesBadStoriesAndGoesOnWithTheNext) {
  While_Open([] {
    EXPECT_EQ(Offer({.feed = 200}), DB_OUT_OF_RANGE);
    Story_Input input = Input_For({.body = "Text"});
    for (const size_t size : {size_t{100}, size_t{input.parts.body_off} + 3}) {
      EXPECT_EQ(Process_Story(std::span(input.buffer).first(size), input.hdr), DB_OUT_OF_RANGE);
    }

    // Uncompressed, the longest text is the one whose block, head and all, stays below the limit.
    CMIN_BYTES = TEXT_LIMIT;
    const size_t longest = TEXT_LIMIT - 1 - sizeof(LZW_BLOCK) - (Expected_Text({}).size() + 1);
    EXPECT_EQ(Offer({.body = std::string(longest + 1, '.')}), DB_TOO_LONG);
    // With its block this one fits the text buffer, but not once it has a stored text's head.
    Story blocked{.continued = true, .link_bitmap = STORY_BMS{}};
    blocked.emlnm[0].resize(TEXT_LIMIT - 1 - sizeof(EMLNM_BLOCK) - (Expected_Text({}).size() + 1));
    EXPECT_EQ(Offer(blocked), DB_TOO_LONG);

    const Story accepted{.body = std::string(longest, '.')};
    EXPECT_EQ(Offer(accepted), 0);
    EXPECT_EQ(Stored_Text({0, 0}), Expected_Text(accepted));
  });
}

// By the text that it gets: the line end that its head gets counts, and so do its NUL and the
// labelled lines that are written, and nothing else. A text that is not compressed must fit with
// its block's head. One too long is refused before anything is indexed.
TEST_F(Storing, JudgesAStoryByTheLengthOfItsText) {
  While_Open([] {
    for (const bool raw : {false, true}) {
      CMIN_BYTES = raw ? TEXT_LIMIT : 800;
      const size_t bound = TEXT_LIMIT - (raw ? sizeof(LZW_BLOCK) : 0);
      for (const std::string head : {"H\r\n\r\n", "H\r\n", "H", ""}) {
        for (const bool labelled : {false, true}) {
          Story story{
              .tickers = labelled ? "IBM" : "", .subjects = labelled ? "OIL" : "", .head = head};
          story.body.assign(bound - (Expected_Text(story).size() + 1), '.');
          const std::string before = Stored_Form(*CURPACK.cur_hdr);
          EXPECT_EQ(Offer(story), DB_TOO_LONG) << raw << head << labelled;
          EXPECT_TRUE(Stored_Form(*CURPACK.cur_hdr) == before) << raw << head << labelled;
          story.body.pop_back();
          const STORY_ID id = Store_Story(story);
          EXPECT_TRUE(Stored_Text(id) == Expected_Text(story, bound)) << raw << head << labelled;
        }
      }
    }
  });
}

// With Intl_Tickers_On the body's tickers join the ticker line only once the text is built, so room
// is kept for the longest ticker line, and for the line as it came beside it. A story refused for
// its length leaves the pack as it was, block or no block.
TEST_F(Storing, KeepsRoomForTheTickersThatTheBodyMayAdd) {
  std::string tickers;
  std::string listed;
  for (int n = 0; n < 36; ++n) {  // enough to fill the ticker line
    const std::string symbol{static_cast<char>('A' + n / 26), static_cast<char>('A' + n % 26)};
    tickers += "(" + symbol + ") ";
    listed += " " + symbol;
  }
  const size_t longest = TEXT_LIMIT - 1 - sizeof(LZW_BLOCK) - (Expected_Text({}).size() + 1);
  const size_t room = TICKER_LABEL.size() + MAX_TICKER_TEXT + LINE_END.size();
  const std::string as_came(250, '?');  // indexes nothing, but is kept beside the body's tickers
  const struct {
    bool international, intckr;
    size_t body;
    std::string ticker_line;
    int result;
  } cases[] = {
      {false, false, longest, "", 0},
      {true, false, longest, "", DB_TOO_LONG},
      {true, false, longest - room + 1, "", DB_TOO_LONG},
      {true, false, longest - room, "", 0},
      {true, true, longest - room, as_came, DB_TOO_LONG},
      {true, true, longest - room - 261, as_came, 0},
  };
  While_Open([&] {
    CMIN_BYTES = TEXT_LIMIT;
    for (const auto& row : cases) {
      Intl_Tickers_On = row.international;
      Intckr_On = row.intckr;
      const Story story{.body = tickers + std::string(row.body - tickers.size(), '.'),
                        .tickers = row.ticker_line,
                        .feed = 22,
                        .continued = true,
                        .link_bitmap = STORY_BMS{}};
      const std::string before = Stored_Form(*CURPACK.cur_hdr);
      Story_Input input = Input_For(story);
      ASSERT_EQ(Offer_Story(story, input), row.result) << row.body;
      if (row.result == DB_TOO_LONG) {
        EXPECT_TRUE(Stored_Form(*CURPACK.cur_hdr) == before) << row.body;
        continue;
      }
      const std::string kept = row.intckr ? ":INTCKR: " + as_came + "\r\n" : "";
      const std::string line = row.international ? kept + ":TICKER:" + listed + "\r\n" : "";
      EXPECT_EQ(Stored_Text(input.hdr.new_id), "HEADLINE\r\n\r\n" + story.body + line);
    }
  });
}

TEST_F(Storing, AStoryThatFindsThePackFullChangesNothingAndIsTheSameInTheNextPack) {
  const auto expect_full = [](const Story& story) {
    const std::string before = Stored_Form(*CURPACK.cur_hdr);
    Story_Input input = Input_For(story);
    EXPECT_EQ(Process_Story(input.buffer, input.hdr), DB_PACK_FULL);
    EXPECT_TRUE(Stored_Form(*CURPACK.cur_hdr) == before);
    EXPECT_EQ(input.buffer, Input_For(story).buffer);
    Roll_Over();
    EXPECT_EQ(Process_Story(input.buffer, input.hdr), 0);
    EXPECT_EQ(Stored_Text({CURPACK.cur_packid, 0}), "--\r\n\r\n");
  };
  While_Open([&] {
    Story story{.feed = 22, .head = "-->-\r\n"};  // without words, which a refused story leaves
    for (u8 day = 1; day <= MAX_DAYS; ++day) Store_Story({.time = March(day)});
    EXPECT_EQ(Store_Story({.time = March(3)}).pack, 0);
    story.time = March(MAX_DAYS + 1);
    expect_full(story);

    for (u32 month = 0; month < MAX_DATES - 1; ++month) {
      EXPECT_EQ(
          Store_Story({.date = (1997 + month / 12) * 10000 + (1 + month % 12) * 100 + 1}).pack, 1);
    }
    story.date = 19950101;
    expect_full(story);

    for (u16 run = 1; run < MAX_MINUTES; ++run) Store_Story({.time = March(1, 9, run % 2)});
    EXPECT_EQ(CURPACK.cur_packid, 2);
    expect_full(story);
  });
}

TEST_F(Storing, ReportsAPreviousTakeThatCannotBeWrittenButNotOneThatIsGone) {
  While_Open([] {
    const STORY_ID older = Store_Story({});
    Roll_Over();
    Story_Input input = Input_For({.body = "Refused"});
    {
      const Interception disk({{.call = Call::Write, .file = "np0"}});
      EXPECT_EQ(Process_Story(input.buffer, input.hdr, older), DB_WRITE_FAILED);
    }
    const Interception disk({{.call = Call::Read, .file = "np0"}});
    input = Input_For({});
    for (u16 number = 0; const STORY_ID gone : {older, {0, 1}, {9, 0}}) {
      ASSERT_EQ(Process_Story(input.buffer, input.hdr, gone), 0);
      TAKE_LINKS links;
      EXPECT_EQ(Read_Take_Links({1, number}, links), DB_OK);
      EXPECT_EQ(links, NO_TAKE_LINKS);
      EXPECT_EQ(Stored_Text({1, number++}), Expected_Text({}));
    }
  });
}

}  // namespace
}  // namespace karvelon::test

/*
 * Checks which packs a query selects and which stories it finds in them. Random queries are
 * compared with Plain_Scan, which keeps the stories in memory and judges each one directly, while
 * a pack is current, closed, reopened and overwritten. Other tests use the four stories per pack
 * of Store_Small_Ring, where the answers can be worked out by hand. The last tests cut reads short
 * or damage indexes and query records, and check what a search still reports. Most go through Hits
 * and Selected, which also compare the returned count with the set.
 */
#include <gmock/gmock.h>

#include <set>

#include "ingest/terms/symbol_index.h"
#include "ingest/words/word_index.h"
#include "rollover/new_pack.h"
#include "search/evaluate/eval_query.h"
#include "search/evaluate/references.h"
#include "search/evaluate/select_packs.h"
#include "search/evaluate/words/keyword_search.h"
#include "search/parse_query.h"
#include "search/plain_scan.h"
#include "search/search_site.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "storage/tables/stored_objects.h"
#include "support/faults/faults.h"
#include "support/faults/small_stack.h"
#include "support/installation/dictionaries.h"
#include "support/stories/generator.h"
#include "support/stories/vocabulary.h"

namespace karvelon::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

std::vector<int> Hits(u16 pack, const QUERY& query) {
  // Eval_Query narrows the set that it is given, so every story must be in it at the start.
  STORY_BMS stories = Bms_Range(0, MAX_STORIES - 1);
  const u16 count = Eval_Query(pack, query, stories);
  EXPECT_EQ(count, Bms_Count(stories));
  return Members(stories);
}

std::vector<int> Hits(u16 pack, const std::string& text) { return Hits(pack, Compiled(text)); }

std::vector<int> Selected(const QUERY& query, u8 allowed = 0xFF) {
  // The default allows eight packs, so Select_Packs also has to drop the bits of packs that do not
  // exist.
  PACK_BMS packs{allowed};
  const u16 count = Select_Packs(query, packs);
  EXPECT_EQ(count, Bms_Count(packs));
  return Members(packs);
}

void Expect_Agreement(const Plain_Scan& scan, const std::string& state, int queries = 150) {
  // The seed is the length of the state's name, so the queries of a stage are the same in every
  // run.
  Dice dice(state.size());
  int with_hits = 0;
  for (int round = 0; round < queries; ++round) {
    const auto [text, is_met] = scan.Random_Query(dice);
    const QUERY query = Compiled(text);
    const std::vector<int> selected = Selected(query);
    for (u16 pack = 0; pack < npacks; ++pack) {
      std::vector<int> expected;
      for (const auto& entry : scan.Stories_Of(pack)) {
        if (is_met(entry)) expected.push_back(entry.id.story);
      }
      // The stories must match exactly, but the selection only has to contain the pack: a selected
      // pack without hits costs time, a pack left out loses stories.
      ASSERT_EQ(Hits(pack, query), expected) << state << ", pack " << pack << ": " << text;
      if (expected.empty()) continue;
      ASSERT_THAT(selected, testing::Contains(pack)) << state << ": " << text;
      ++with_hits;
    }
  }
  // Guards against queries that find nothing anywhere, which would agree trivially. With 150
  // queries, more than 50 pairs of query and pack must have hits.
  EXPECT_GT(with_hits, queries / 3) << state;
}

void Store_And_Note(std::span<const Story> stories, Plain_Scan& scan) {
  for (const Story& story : stories) scan.Add(story, Store_Story(story));
}

// Finds the words and symbols that are local to a closed pack and have become global since, and
// expects each to find the story that it was taken from.
void Expect_Promoted_Terms_Found(const Plain_Scan& scan, u16 pack) {
  std::map<std::string, int> promoted;
  const auto expect_found = [&](const std::string& clause, std::string_view term, u16 story) {
    const QUERY query = Compiled(clause + "=(" + std::string(term) + ")");
    EXPECT_THAT(Hits(pack, query), testing::Contains(story)) << term;
    EXPECT_THAT(Selected(query), testing::Contains(pack)) << term;
    ++promoted[clause];
  };
  for (const auto& entry : scan.Stories_Of(pack)) {
    for (size_t i = 0; i < entry.written.size(); ++i) {
      const std::string coded = Coded_Word(entry.written[i]);
      // The word has to be in both places now: in the global dictionary, and still among the local
      // words of the pack. A search that asked only the dictionary would miss the older
      // references.
      if (entry.stems[i] != 0 && Search_Gwdict(coded) && Find_Local_Word_In_Pack(coded, pack)) {
        expect_found("KEY", entry.written[i], entry.id.story);
      }
    }
    for (const std::string_view ticker : Split_At_Blanks(entry.story.tickers)) {
      const u32 code = Encode_Symbol(ticker);
      if (Find_Global_Symbol(code) && Find_Local_Symbol_In_Pack(pack, code)) {
        expect_found("SYM", ticker, entry.id.story);
      }
    }
  }
  // A clause enters the map with its first find, so this demands at least one promoted word and
  // one promoted symbol.
  EXPECT_EQ(promoted.size(), 2U);
}

TEST(Evaluation, AgreesWithAPlainScanThroughoutAPacksLife) {
  constexpr size_t PER_PACK = 250;
  const std::vector<Story> all = Generate_Stories(
      5 * PER_PACK, {.sentences = 5, .seconds_apart = 1200, .profile_hits = 0, .takes = 0});
  const auto batch = [&](size_t n) { return std::span(all).subspan(n * PER_PACK, PER_PACK); };
  // The global dictionary fills up with the first pack, and has room again when that is replaced.
  const Search_Site site(/*max_gwords=*/400, /*max_syms=*/60);

  site.Open([&] {
    Plain_Scan scan;
    // The format is set before the first story is stored, in the header and in the set of old
    // packs alike, so that pack 0 is filled and read in the old format throughout.
    CURPACK.cur_hdr->format = OLD_PACK_FORMAT;
    Bms_Set(Old_Fmt_Packs, 0);
    Store_And_Note(batch(0), scan);
    Expect_Agreement(scan, "current");
    Save_Database();
  });
  // Rebuilds what the ring should hold after reopening, as the scan of the earlier body is gone.
  // Stories are stored in order from 0, so the index within a batch is also the story number.
  const auto scan_of = [&](std::array<size_t, 3> batches, u16 packs) {
    Plain_Scan scan;
    for (u16 pack = 0; pack < packs; ++pack) {
      for (u16 story = 0; story < PER_PACK; ++story) {
        scan.Add(batch(batches[pack])[story], {pack, story});
      }
    }
    return scan;
  };
  site.Open([&] {
    Plain_Scan scan = scan_of({0}, 1);
    Expect_Agreement(scan, "reopened");
    Roll_Over();
    Expect_Agreement(scan, "closed");
    for (size_t n = 1; n < 5; ++n) {
      // Pack 1 is already current from the rollover above, so batch 1 needs none. Batch 2 goes to
      // pack 2, and batches 3 and 4 replace packs 0 and 1.
      if (n > 1) Roll_Over();
      Store_And_Note(batch(n), scan);
      // Only now do old and new formats stand side by side with all three packs in use; batch 3
      // will overwrite pack 0.
      if (n == 2) Expect_Agreement(scan, "both formats");
    }
    Expect_Agreement(scan, "wrapped around");
    // Pack 2 is the only one that kept its batch while later rollovers changed the dictionary.
    Expect_Promoted_Terms_Found(scan, 2);
    Save_Database();
  });
  // Packs 0, 1 and 2 hold batches 3, 4 and 2 after the ring has wrapped around.
  site.Open([&] { Expect_Agreement(scan_of({3, 4, 2}, 3), "wrapped around, reopened"); });
}

TEST(Evaluation, FollowsWordsOfManyThousandOccurrences) {
  static constexpr std::array WORDS{"of ", "zork ", "price ", "blip ", "the ", "oil ", "quux "};
  Dice dice(1);
  std::vector<Story> stories(120);
  for (Story& story : stories) {
    // 120 stories of 700 words are 84,000 words drawn from seven, 12,000 for each on average, so
    // the lists of references grow long.
    for (int word = 0; word < 700; ++word) story.body += dice.Favourite(WORDS);
  }
  Search_Site().Open([&] {
    Plain_Scan scan;
    Store_And_Note(stories, scan);
    Roll_Over();
    // The same stories again, so that long lists are read both from a closed pack and from the
    // current one.
    Store_And_Note(stories, scan);
    Expect_Agreement(scan, "few words", 100);
  });
}

// Packs 0 and 1 get the same four stories, but a day apart. Pack 1 is the current one.
void Store_Small_Ring() {
  std::vector<Story> stories{
      {.headline = "GOLD PRICE ZORK", .tickers = "IBM", .subjects = "OIL"},
      {.headline = "ZORK BLIP GOLD PRICE OF OIL", .tickers = "IBM", .subjects = "OIL"},
      {.headline = "GOLD OF ZORK BLIP", .temporary = true},
      {.headline = "PRICE OF GOLD", .tickers = "IBM", .subjects = "OIL"},
  };
  Store_Stories(stories);
  Roll_Over();
  for (Story& story : stories) ++story.time.day;
  // Quux and wheat occur in pack 1 alone, which lets a query tell the packs apart.
  stories[3].body = "Quux wheat\r\n";
  Store_Stories(stories);
}

TEST(Evaluation, SelectsOnlyPacksThatCanMatch) {
  // Selection looks at what a pack contains, not at single stories. "wheat zork" selects pack 1
  // because both words occur there, though no story has the phrase. A function word such as "of"
  // rules out nothing, not even the empty pack 2, and neither does a negated word.
  const std::vector<std::pair<std::string, std::vector<int>>> cases = {
      {"", {}},
      {"SUBJ=(TYP=01)", {0, 1, 2}},
      {"KEY=(of)", {0, 1, 2}},
      {"KEY=(gold - quux)", {0, 1}},
      {"KEY=(gold + quux)", {1}},
      {R"(KEY=("wheat zork"))", {1}},
      {"KEY=(silver xyzzy)", {}},
      {"DATE=(19960201-19960301)", {0}},
      {"DATE=(19960302-19960309) SYM=(IBM)", {1}},
      {"SYM=(DEC)", {}},
      {"SUBJ=(OIL)", {0, 1}},
      {"SUBJ=(ERNS)", {}},
      {"DATE=(19960301-19960301) SUBJ=(NPK=01)", {1}},
      {"DATE=(19970301-19970301) SUBJ=(NPK=01)", {}},
  };
  Search_Site().Open([&] {
    Store_Small_Ring();
    for (const auto& [text, packs] : cases) EXPECT_EQ(Selected(Compiled(text)), packs) << text;
    // The mask allows packs 1 and 2, so pack 0 stays out although it has gold too.
    EXPECT_THAT(Selected(Compiled("KEY=(gold)"), 0b110), ElementsAre(1));
  });
}

TEST(Evaluation, StoresARequestOnlyWhenSomePackCanMatch) {
  struct Case {
    const char* text;
    Object_Id restrict_id;
    int result;
    int slot;
  };
  // A value that no call returns: if it is still there, Parse_Query did not write to slot.
  static constexpr int UNTOUCHED = 99;
  // A positive result is the number of packs that can match: two for gold, one for quux. The
  // refused, empty and hopeless requests before them use up no slot, so gold gets slot 0 and quux
  // slot 1.
  static constexpr Case CASES[] = {
      {"KEY=(gold", 0, DB_FAILED, UNTOUCHED},
      {" ", 0, 0, UNTOUCHED},
      {"KEY=(xyzzy)", 0, 0, UNTOUCHED},
      {"KEY=(gold)", 10500, DB_OUT_OF_RANGE, DB_OUT_OF_RANGE},
      {"KEY=(gold)", 0, 2, 0},
      {"KEY=(quux)", 10000, 1, 1},
  };
  const auto body = [] {
    Store_Small_Ring();
    for (const Case& c : CASES) {
      QUERY query;
      PACK_BMS packs{0xFF};
      int slot = UNTOUCHED;
      EXPECT_EQ(Parse_Query(c.text, 3, c.restrict_id, query, packs, slot), c.result) << c.text;
      EXPECT_EQ(slot, c.slot) << c.text;
    }
    // Slot 1 is the quux request. Pack 0 cannot match, so its count is known to be 0 at once,
    // while pack 1 still has to be searched.
    EXPECT_EQ(Query_Slots[1].sums[0].count, 0);
    EXPECT_EQ(Query_Slots[1].sums[1].count, NOT_COMPUTED);
  };
  Search_Site().Open(body, Opening::Service);
}

TEST(Evaluation, KeepsToTheAllowedAndLiveStories) {
  Search_Site().Open([] {
    Store_Small_Ring();
    EXPECT_THAT(Members(Core_Word_Stories_Cur(*Sample_Core_Number("price"))), ElementsAre(0, 1, 3));
    EXPECT_THAT(Members(Literal_Word_Stories_Cur(Coded_Word("blip"))), ElementsAre(1, 2));
    // The skipped "the" still needs a word in its place. Story 1 has BLIP before GOLD PRICE, but
    // story 0 begins with GOLD and does not match.
    EXPECT_THAT(Hits(0, R"(KEY=("the gold price"))"), ElementsAre(1));
    EXPECT_THAT(Hits(0, ""), IsEmpty());

    // All four stories have gold. Story 0 is not in the allowed range and story 1 is no longer
    // live, which leaves 2 and 3.
    Bms_Clear(Pack_Hdrs[0].livebms, 1);
    STORY_BMS stories = Bms_Range(1, 100);
    EXPECT_EQ(Eval_Query(0, Compiled("KEY=(gold) SUBJ=(NPK=00)"), stories), 2);
    EXPECT_THAT(Members(stories), ElementsAre(2, 3));

    // Its rows of the sparse tables outlive a pack that is reset.
    Reset_Pack(0);
    EXPECT_THAT(Members(Stories_With_Symbol(0, Encode_Symbol("IBM"))), IsEmpty());
    EXPECT_THAT(Members(Stories_With_Subject(0, 0, NONE - 1)), IsEmpty());
  });
}

TEST(Evaluation, AFeedWithoutANameIsOfNoSourceFamily) {
  Search_Site().Open([] {
    // Feed 8 has a slot.
    const std::vector<Story> stories{{.feed = 8}, {.feed = 5}};
    // The second round repeats the stories in the current pack, since a closed pack and the
    // current one must both give this answer.
    Store_Stories(stories);
    Roll_Over();
    Store_Stories(stories);
    for (const u16 pack : {0, 1}) {
      EXPECT_THAT(Members(Stories_With_Source(pack, 5)), ElementsAre(1)) << pack;
      EXPECT_THAT(Members(Stories_With_Source(pack, 8)), IsEmpty()) << pack;
    }
  });
}

// A reset pack keeps its sparse rows until it is closed again, and they must not lead into the
// references that it had. Its 300 references fill three blocks, and COAL's come after OIL's.
TEST(Evaluation, AResetPackFindsNothingAndReadsNothing) {
  const Search_Site site;
  constexpr u16 COAL = 16725;
  const auto expect_nothing = [] {
    // It has to exist before the search, so that every call on the files is recorded.
    const Interception disk;
    EXPECT_THAT(Members(Stories_With_Subject(0, COAL, COAL)), IsEmpty());
    const Call_Trace trace = disk.Trace();
    EXPECT_EQ(std::ranges::count_if(trace, [](auto& call) { return call.Is_On("subj.idx"); }), 0);
  };
  site.Open([&] {
    Store_Stories(std::vector<Story>(150, {.subjects = "OIL COAL"}));
    Roll_Over();
    // Makes sure that the references really fill more than one block, as the sparse rows matter
    // only then.
    ASSERT_GT(Sparse_Subj[0].count, 1);
    EXPECT_EQ(Members(Stories_With_Subject(0, COAL, COAL)).size(), 150);
    // The save comes before the reset, so the files still describe the full pack when they are
    // opened again.
    Save_Database();
    Reset_Pack(0);
    expect_nothing();
  });
  // Marks the pack in its saved header as caught in the middle of a save. After reopening it must
  // behave like the pack that was reset in memory: no story found and subj.idx not touched.
  Poke(site.Main() / Db_File_Names[HEADER_NP], Header_Slot(0).offset + offsetof(PACK_HDR, state),
       PACK_BEING_SAVED);
  site.Open(expect_nothing);
}

TEST(Evaluation, ReadsTheWordHeadsOfAClosedPackInOneTransferEach) {
  Search_Site().Open([] {
    Store_Small_Ring();
    const Interception disk;
    // The terms of a group are alternatives. Price, oil, zork and "of gold" together reach all
    // four stories, and blip then removes 1 and 2.
    EXPECT_THAT(Hits(0, R"(KEY=(price oil zork "of gold" - blip quux))"), ElementsAre(0, 3));
    const auto reads_of = [&](Region region) {
      // Counts the reads that start within the region. Several words of the query have their heads
      // there, so a read for each word would give more than one.
      return std::ranges::count_if(disk.Trace(), [&](const Traced_Call& call) {
        return call.call == Call::Read && call.Is_On(Db_File_Names[region.file]) &&
               call.offset >= region.offset && call.offset < region.End();
      });
    };
    EXPECT_EQ(reads_of(Core_Postings(0).heads), 1);
    EXPECT_EQ(reads_of(Word_Postings(0).heads), 1);
    EXPECT_EQ(reads_of(Gword_List_Area(0)), 1);
  });
}

// A search runs on its caller's thread, whatever stack that has.
TEST(Evaluation, FitsOnASmallStack) {
  Search_Site().Open([] {
    Store_Small_Ring();
    for (const char* text : {R"(KEY=(price oil zork "of gold" - blip quux))", "SYM=(IBM)",
                             "SUBJ=(OIL)", "SUBJ=(NC=001)", "SUBJ=(NL=001)"}) {
      const QUERY query = Compiled(text);
      for (const u16 pack : {0, 1}) {
        // The expected hits come from the ordinary stack and must not be empty, or a search that
        // gave up early on the small one would look right.
        const std::vector<int> expected = Hits(pack, query);
        EXPECT_THAT(expected, testing::Not(IsEmpty())) << text << ", pack " << pack;
        std::vector<int> hits;
        On_Small_Stack([&] { hits = Hits(pack, query); });
        EXPECT_EQ(hits, expected) << text << ", pack " << pack;
      }
    }
  });
}

TEST(Evaluation, FindsNothingWhenAnyReadOutsideAPhraseFails) {
  Search_Site().Open([] {
    Store_Small_Ring();
    for (const char* text : {"KEY=(gold - quux - blip) SYM=(IBM) SUBJ=(OIL)", "KEY=(price - blip)",
                             "SUBJ=(NC=001)", "SUBJ=(NL=001)", "SUBJ=(SRC=AB)"}) {
      const QUERY query = Compiled(text);
      // Cuts short the first read, then the second and so on, until a run makes fewer reads than
      // nth and nothing is struck. That run must find stories and every earlier one must find
      // none, so each read of the search has been made to fail once.
      for (u32 nth = 1;; ++nth) {
        const Interception disk({{.call = Call::Read, .nth = nth, .effect = Effect::Cut_Short}});
        const bool found = !Hits(0, query).empty();
        ASSERT_NE(found, disk.Struck()) << text << ", read " << nth;
        if (!found) continue;
        // If even the first round struck nothing, the query made no read and the test proved
        // nothing.
        EXPECT_GT(nth, 1U) << text;
        break;
      }
    }
  });
}

// Its group goes on with its other terms and phrases. The other reads, of the words' heads and of
// the plain terms, still cost the whole pack.
TEST(Evaluation, APhraseWhoseReadFailsAddsNoStory) {
  const struct {
    const char* text;
    std::vector<int> whole;
    // The answers allowed when one phrase is lost. For "zork blip" and "gold price", which find
    // {1, 2} and {0, 1}, either may remain. A lost negated phrase removes nothing, so all four
    // stories with gold come back.
    std::set<std::vector<int>> one_phrase_lost;
  } cases[]{
      {R"(KEY=(blip "gold price"))", {0, 1, 2}, {{1, 2}}},
      {R"(KEY=("zork blip" "gold price"))", {0, 1, 2}, {{0, 1}, {1, 2}}},
      {R"(KEY=(gold - "zork blip"))", {0, 3}, {{0, 1, 2, 3}}},
  };
  Search_Site().Open([&] {
    Store_Small_Ring();
    for (const auto& [text, whole, one_phrase_lost] : cases) {
      const QUERY query = Compiled(text);
      std::set<std::vector<int>> seen;
      for (u32 nth = 1;; ++nth) {
        const Interception disk({{.call = Call::Read, .nth = nth, .effect = Effect::Cut_Short}});
        const std::vector<int> hits = Hits(0, query);
        if (!disk.Struck()) {
          EXPECT_EQ(hits, whole) << text;
          break;
        }
        // An empty answer means that the read belonged to a word's head or a plain term.
        if (hits.empty()) continue;
        EXPECT_THAT(one_phrase_lost, testing::Contains(hits)) << text << ", read " << nth;
        seen.insert(hits);
      }
      // Equality also demands that every listed answer turned up, so each phrase was really struck
      // at some read.
      EXPECT_EQ(seen, one_phrase_lost) << text;
    }
  });
}

TEST(Evaluation, TakesDamagedIndexesForFailedReads) {
  const Search_Site site;
  site.Open([&] {
    Store_Small_Ring();
    const auto file = [&](Region region) { return site.Main() / Db_File_Names[region.file]; };
    const auto hits_with = [&](Region region, size_t field, u16 value, const std::string& text) {
      // The field is counted in 16-bit units from the start of the region.
      const u64 offset = region.offset + field * sizeof(u16);
      const u16 former = Peek<u16>(file(region), offset);
      // The query must find something while the index is intact, or an empty answer afterwards
      // would say nothing about the damage.
      EXPECT_THAT(Hits(0, text), testing::Not(IsEmpty())) << text;
      Poke(file(region), offset, value);
      const std::vector<int> hits = Hits(0, text);
      // Puts the former value back, since the calls share one database and each should meet a
      // single damaged field.
      Poke(file(region), offset, former);
      return hits;
    };
    const Posting_Areas core = Core_Postings(0);
    const Region head = core.heads.Items<WORD_REF>(*Sample_Core_Number("price"));
    // The head of price names the block where its stories are, so it must be read before any
    // damage is done.
    const Region run =
        core.stories.Items<CORE_BLOCK>(Peek<WORD_REF>(file(head), head.offset).block);

    // A phrase that the damage strikes finds nothing, and a negated one then takes nothing away.
    const std::vector<std::pair<const char*, std::vector<int>>> cases{
        {"KEY=(gold - price)", {}},
        {R"(KEY=(gold - "gold price"))", {0, 1, 2, 3}},
        {"SUBJ=(NC=001)", {}},
    };
    for (const auto& [text, hits] : cases) {
      // MAX_STORIES and MAX_CORE_BLOCKS are the first numbers out of range, so these cases test
      // the limits exactly.
      EXPECT_EQ(hits_with(head, 0, MAX_STORIES, text), hits) << text;
      EXPECT_EQ(hits_with(head, 2, MAX_CORE_BLOCKS, text), hits) << text;
      EXPECT_EQ(hits_with(run, 1, MAX_STORIES, text), hits) << text;
    }
    // A number within range is taken as it stands: the answer is story 2 alone, although that
    // headline has no PRICE.
    EXPECT_THAT(hits_with(head, 0, 2, "KEY=(price)"), ElementsAre(2));
    EXPECT_THAT(hits_with(Date_Idx_Slot(0), 3, MAX_STORIES, "SYM=(IBM)"), IsEmpty());
    EXPECT_THAT(hits_with(Subj_Idx_Slot(0), 3, MAX_STORIES, "SUBJ=(OIL)"), IsEmpty());
  });
}

TEST(Evaluation, SurvivesDamagedQueryRecords) {
  Search_Site().Open([] {
    Store_Small_Ring();
    const QUERY sound = Compiled(R"(KEY=(zork "price of oil" + gold - "zork blip" quux))");
    std::vector<size_t> fields{0, offsetof(QUERY, subj_lo), offsetof(QUERY, subj_lo) + 1};
    for (size_t offset = 1; offset < offsetof(QUERY, lit_text); ++offset) fields.push_back(offset);
    for (const size_t offset : fields) {
      // The values lie at the ends of a byte and around the limits of the record: 41 is one more
      // than the 40 phrases, and 80 is the first index past the 80 terms.
      for (const u8 value : {0, 1, 41, 80, 127, 255}) {
        QUERY query = sound;
        // The sound query has only a KEY clause, so a clause that uses the subject fields is
        // switched on for the bytes from subj_hi on.
        if (offset >= offsetof(QUERY, subj_hi)) {
          query.clauses |= value == 1 ? CLAUSE_SRC : CLAUSE_NPK;
        }
        Bytes_Of(query)[offset] = value;
        // A damaged query has no right answer, so only the ranges are checked: packs below 3, and
        // stories below 4, as each pack holds four.
        EXPECT_THAT(Selected(query), testing::Each(testing::Lt(3)));
        for (const u16 pack : {0, 1}) EXPECT_THAT(Hits(pack, query), testing::Each(testing::Lt(4)));
      }
    }
  });
}

}  // namespace
}  // namespace karvelon::test

/*
 * Checks what a roll-over makes of the closed pack: which words and symbols become global, where
 * their text goes, how the tree and the blocks are rebuilt, and how damaged tables are reported.
 * The tests fill the current pack through the ingest calls, roll over, and compare the tables in
 * memory or the files as Raw_Database reads them. The database's tables are globals of the
 * process, so each database is opened in a process of its own.
 */
#include <gmock/gmock.h>

#include <numeric>
#include <random>
#include <sstream>

#include "ingest/terms/symbol_index.h"
#include "ingest/words/word_index.h"
#include "platform/host/process.h"
#include "rollover/convert/glob_entries.h"
#include "rollover/rollover.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"
#include "support/checker/raw_database.h"
#include "support/sandbox.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Key;
using testing::UnorderedElementsAre;

// Runs `body` with a new database open, and its directory.
void With_Database(Installation_Options options, const std::function<void(fs::path)>& body) {
  const Sandbox sandbox;
  options.backup = false;
  const Installation site(sandbox.Dir(), options);
  In_Own_Process([&] {
    Open_Database();
    body(site.Main());
  });
}

// Closes a pack whose first story has these coded words, which are separated by blanks.
void Close_Pack_With(const std::string& words, u16 stories = 1) {
  std::istringstream list(words);
  u16 position = 0;
  // All words go to story 0 at rising positions, before that story itself is stored; further
  // stories only raise the pack's count.
  for (std::string word; list >> word;) ASSERT_EQ(Add_Word_Occurrence(word, position++, word), 0);
  for (u16 seq = 0; seq < stories; ++seq) Store_Story({.headline = "", .seq = seq, .head = ""});
  Roll_Over();
}

// The global words by slot, with "-" for a free one.
std::string Global_Words(const fs::path& database) {
  const Raw_Database db(database);
  std::string list;
  u16 next = 0;
  // The slots come in rising order, and next fills the gaps: words in 0, 1 and 3 give two words, a
  // dash and the last word. Free slots after the last word are not shown.
  for (const auto& [slot, entry] : db.Dictionary().words) {
    for (; next < slot; ++next) list += "- ";
    list += entry.word + ' ';
    ++next;
  }
  return list;
}

TEST(GlobalWords, TakeTheFrequentWordsAndThoseThatAnotherPackHas) {
  With_Database({}, [](const fs::path& main) {
    // With 2001 stories a single occurrence is not enough, so ONCE and ALONE stay local; in the
    // next pack, of one story, NEW becomes global at once.
    Close_Pack_With("ONCE TWICE TWICE 3X 3X 3X 4X 4X 4X 4X ZZ ALONE", 2001);
    EXPECT_EQ(Global_Words(main), "TWICE 4X ");
    Close_Pack_With("NEW 1X");
    EXPECT_EQ(Global_Words(main), "TWICE 4X NEW ");
    // ONCE occurs once among 2001 stories again, but the first pack has it too, which makes it
    // global. OTHER is in no other pack and stays local.
    Close_Pack_With("3X OTHER ONCE", 2001);
    EXPECT_EQ(Global_Words(main), "TWICE 4X NEW ONCE ");

    const Raw_Words first = Raw_Database(main).Words(0);
    // ONCE is still local here: a pack that was closed earlier keeps its own words when one of
    // them becomes global later.
    EXPECT_THAT(first.local, UnorderedElementsAre(Key("ZZ"), Key("3X"), Key("ONCE"), Key("ALONE")));
    // Local words are stored by length and then by alphabet, without separators: 2 + 2 + 4 + 5 =
    // 13 bytes.
    EXPECT_THAT(File_Text(main / "lgdict.np", 10, 13), "3XZZONCEALONE");
  });
}

TEST(GlobalWords, KeepTheirSlotsWhileFreedOnesAreReusedAndTheTextIsPacked) {
  With_Database({.packs = 2, .max_gwords = 4, .gsect_size = 8}, [](const fs::path& main) {
    Close_Pack_With("AAAAA BBBBB CCC");
    // DDD takes the fourth and last slot, so EEE stays local.
    Close_Pack_With("BBBBB DDD EEE");
    EXPECT_EQ(Global_Words(main), "AAAAA BBBBB CCC DDD ");
    // AAAAA and CCC were only in the first of the two packs, whose turn is over, so their slots
    // are freed and FF takes the lower one. BBBBB and DDD fill a section of 8 bytes, and FF starts
    // the second, which is why two sections and two bytes are counted.
    Close_Pack_With("FF");
    EXPECT_EQ(Global_Words(main), "FF BBBBB - DDD ");
    EXPECT_EQ(Text_Of(Bytes_Of(GDICT.gword_sects.All(), 10)), "BBBBBDDDFF");
    EXPECT_EQ(+db_ghdr.ngsect, 2);
    EXPECT_EQ(+db_ghdr.ngwbyte, 2);

    // The first word that does not fit keeps the later ones local too.
    Close_Pack_With("NINEBYTES G");
    EXPECT_EQ(Global_Words(main), "FF ");
    Close_Pack_With("");
    Close_Pack_With("H");
    EXPECT_EQ(Global_Words(main), "H ");
  });
}

TEST(GlobalWords, StayWhereTheyAreWhenSlotOrderWouldNeedASixthSection) {
  With_Database({.packs = 2, .gsect_size = 4}, [](const fs::path& main) {
    Close_Pack_With("A BBB B CCC C DDD");
    Close_Pack_With("BBB CCC DDD");
    Close_Pack_With("EE FF GG");
    Close_Pack_With("BBB CCC DDD HH II");
    // No word is split between sections of 4 bytes. In slot order EE, BBB, FF, CCC, GG and DDD
    // would each need one, six in all. Left in place, the three long words take one each, EE and
    // FF share the fourth, and GG and HH fill the fifth, so II no longer fits and stays local.
    EXPECT_EQ(Global_Words(main), "EE BBB FF CCC GG DDD HH ");
    EXPECT_EQ(Text_Of(Bytes_Of(GDICT.gword_sects.Range(3, 2))), "EEFFGGHH");
  });
}

TEST(GlobalSymbols, TakeTheFirstComersAndLeaveTheRestSortedInThePack) {
  With_Database({.max_syms = 2}, [](const fs::path& main) {
    for (const u32 code : {50, 40, 90, 10, 30}) {
      ASSERT_EQ(Add_Symbol_Story(Local_Symbol_Number(Add_Local_Symbol(code))), 0);
    }
    Close_Pack_With("");
    // The two global places go to 50 and 40 in order of arrival, not of size; only the remaining
    // three are sorted.
    EXPECT_THAT(GDICT.gsym_keys, ElementsAre(50, 40));
    EXPECT_THAT(std::span(Local_Sym_Tabs[0]).first(Pack_Hdrs[0].lsym), ElementsAre(10, 30, 90));
    using Refs = std::array<SYM_REF, 5>;
    // The references are in order of symbol number: the negative ones are the three local symbols,
    // and 0 and 1 are the global slots of 50 and 40. All belong to story 0.
    EXPECT_EQ(Peek<Refs>(main / "date.idx", 0),
              (Refs{{{-3, 0}, {-2, 0}, {-1, 0}, {0, 0}, {1, 0}}}));
  });
}

TEST(GlobalTree, IsRebuiltAsInsertingInSlotOrderWouldBuildIt) {
  std::mt19937 random(1);
  for (const size_t size : {1, 2, 3, 10, 500}) {
    std::vector<u32> keys(size);
    std::iota(keys.begin(), keys.end(), 0);
    std::ranges::shuffle(keys, random);
    std::vector<u16> counts(size);
    std::vector<TREE_LINK> links(size, GLOBAL_LEAF);
    Tree expected = Global_Tree(links, 0, 0);
    for (u16 slot = 0; slot < size; ++slot) {
      counts[slot] = random() % 4;
      // A count of zero marks a free slot, which must not appear in the tree.
      if (counts[slot] == 0) continue;
      expected.Seek([&](u16 node) { return keys[slot] <=> keys[node]; }).Attach(slot);
      if (expected.count++ == 0) expected.root = slot;
    }

    Rows<u8> rows;
    // The rebuilt tree starts from wrong links and a stray 7, so anything the rebuild fails to set
    // shows up. Comparing the links asks for the same shape, not merely the same order, and for
    // plain leaves in the free slots.
    std::vector<TREE_LINK> rebuilt_links(size, {1, 1});
    Tree rebuilt = Global_Tree(rebuilt_links, 7, 0);
    ASSERT_EQ(
        Rebuild_Tree(rebuilt, {counts, rows}, [&](u16 a, u16 b) { return keys[a] <=> keys[b]; }),
        0);
    EXPECT_EQ(rebuilt_links, links);
    EXPECT_EQ(rebuilt.root, expected.root);
    EXPECT_EQ(rebuilt.count, expected.count);
  }
}

TEST(Blocks, OfFullTablesAreMadeConsecutiveAcrossChunks) {
  With_Database({}, [](const fs::path& main) {
    Raw_Words expected;
    for (u32 i = 0; CURPACK.cur_hdr->cdbuf < MAX_CORE_BLOCKS; ++i) {
      // Nineteen codes take turns until the blocks run out, so the blocks of one code lie
      // scattered among those of the others and the conversion has to bring them together.
      const u16 code = CORE_WORDS - 10 + i % 19;
      ASSERT_EQ(Add_Core_Word_Ref(code, i / 19), 0);
      expected.core[code].push_back({0, static_cast<u16>(i / 19)});
    }
    for (u32 i = 0; CURPACK.cur_hdr->lgdbf < MAX_WORD_BLOCKS; ++i) {
      // The words arrive as C, A, B, so order of arrival and alphabetical order differ.
      const std::string word(1, "CAB"[i % 3]);
      ASSERT_EQ(Add_Word_Occurrence(word, i / 3, word), 0);
      expected.global[word].push_back({0, static_cast<u16>(i / 3)});
    }
    Close_Pack_With("");
    EXPECT_TRUE(Raw_Database(main).Words(0) == expected);
  });
}

struct Damage {
  const char* logged;
  int status;  // of the process; the roll-over's code with its sign turned, if it returns
  void (*inflict)();
};

TEST(DamagedTables, FailTheRolloverWithALine) {
  // Element 0 set to 0 names itself, so a chain through it would never end; the conversion must
  // notice that by its counts. The raised counters are the reverse case, where the tables hold
  // fewer than the header claims.
  const std::vector<Damage> damages{
      {"Convert_Core() failed, ndbufs=", 11, [] { CURPACK.cblk_next[0] = 0; }},
      {"Convert_Core() failed, ndbufs=", 11, [] { CURPACK.cblk_next[0] = 60000; }},
      {"Convert_Core() failed, ndbufs=", 11, [] { ++CURPACK.cur_hdr->cdbuf; }},
      {"Convert_Core() failed, ndbufs=0,", 11, [] { CURPACK.cur_hdr->cwrd = 0; }},
      {"Convert_Local() failed, ndbufs=", 11, [] { CURPACK.wblk_next[0] = 0; }},
      {"Convert_Local() failed, ndbufs=", 11, [] { CURPACK.wblk_next[0] = 60000; }},
      {"Convert_Local() failed, ndrefs=", 11, [] { ++CURPACK.cur_hdr->wrefs; }},
      {"Convert_Local() failed, ndrefs=", 11,
       [] {
         std::ranges::fill(CURPACK.gword_heads, 0);
         db_ghdr.ngword = 0;
       }},
      {"Convert_Local() failed, lwref[0] invalid!", 11, [] { CURPACK.lword_heads[0] = NONE; }},
      {"Insert_Gwdict() failed at gword[", 11, [] { std::ranges::fill(CURPACK.lgdict_text, 'A'); }},
      {"", 10, [] { GDICT.gword_text[1] = GDICT.gword_text[0]; }},
      {"", 10, [] { GDICT.gsym_keys[1] = GDICT.gsym_keys[0]; }},
      {"Inconsistency in Convert_Name", 255, [] { ++CURPACK.cur_hdr->ndates; }},
      {"Inconsistency in Convert_Name", 255, [] { CURPACK.date_slots[3] = 200; }},
  };
  const Sandbox sandbox;
  const Installation site(sandbox.Dir(), {.packs = 2});
  // Forty stories at twenty a pack fill both packs, so pack 1 is the current one when the damage
  // is done.
  Fill(site, Generate_Stories(40, {.per_pack = 20}));
  for (const Damage& damage : damages) {
    SCOPED_TRACE(&damage - damages.data());
    // Main is restored for each case because the process before it damaged its tables, and the log
    // is removed so that a line from an earlier case cannot match.
    Copy_Directory(site.Backup(), site.Main());
    fs::remove("DB.LOG");
    const int status = Exit_Status_Of([&] {
      Open_Database();
      damage.inflict();
      // The roll-over reports failure as a negative code, for instance -11, which an exit status
      // cannot carry; with its sign turned it can.
      End_Process(-Rollover_Pack());
    });
    EXPECT_EQ(status, damage.status);
    EXPECT_THAT(File_Text("DB.LOG"), HasSubstr(damage.logged));
    // The ring's position still names pack 1: a failed roll-over must not make the next pack
    // current.
    EXPECT_EQ(Peek<u16>(site.Main() / "curperm.np", 0), 1);
  }
}

}  // namespace
}  // namespace karvelon::test

/*
 * Checks the way of a story's text into the word tables of the current pack: stemming, coding and
 * classifying words, recognising trailer lines, and recording each occurrence under a core code or
 * a word head. Index_Story_Words drives the whole path, while Add_Core_Word_Ref and
 * Add_Word_Occurrence are called directly to probe block chains and capacities. Follow reads the
 * chains back, and Indexed_Words turns recorded positions into words again, so that plain text can
 * be compared. Stop_Indexing, Stpa_Flag and Number_Filter_Mode outlive Begin_Pack, so the order of
 * the steps within a case matters.
 */
#include <gtest/gtest.h>

#include <map>

#include "empty_pack.h"
#include "ingest/words/body_index.h"
#include "ingest/words/classify.h"
#include "ingest/words/coding.h"
#include "ingest/words/stem.h"
#include "ingest/words/trailer_lines.h"
#include "ingest/words/word_index.h"
#include "storage/files/word_dump.h"
#include "storage/tables/local_dict.h"

namespace karvelon::test {
namespace {

using Text_Pairs = std::initializer_list<std::pair<std::string_view, std::string_view>>;
using Occurrences = std::vector<std::pair<int, int>>;  // story and position

// The head carries the first occurrence itself and the count of them all; the rest fill blocks of
// fixed size, linked by next up to NONE. The count tells where the data ends: with blocks of 2 and
// a count of 4, the second block gives one entry and its other place is ignored. A chain that ends
// early gives fewer entries than the count.
template <class Block>
Occurrences Follow(WORD_REF head, const std::vector<Block>& stories,
                   const std::vector<Block>& positions, const std::vector<u16>& next) {
  if (!head.In_Use()) return {};
  Occurrences found{{head.story, head.pos}};
  for (u16 block = head.block; block != NONE; block = next[block]) {
    for (size_t i = 0; i < Block().size() && found.size() < head.count; ++i) {
      found.emplace_back(stories[block][i], positions[block][i]);
    }
  }
  return found;
}

Occurrences Of_Code(u16 code) {
  // While cwrd is 0 the pack uses no core code, and core_refs is not read.
  if (Hdr().cwrd == 0) return {};
  return Follow(CURPACK.core_refs[code], CURPACK.cblk_story, CURPACK.cblk_pos, CURPACK.cblk_next);
}

Occurrences Of_Head(u16 head) {
  return Follow(CURPACK.word_refs[head], CURPACK.wblk_story, CURPACK.wblk_pos, CURPACK.wblk_next);
}

// Indexes a text as the only story of a pack, and gives the words whose positions were recorded.
std::string Indexed_Words(u8 feed, std::string_view text) {
  Begin_Pack();
  Story_Feed_Id = feed;
  Ticker_Text.Clear();
  EXPECT_EQ(Index_Story_Words(text), 0);

  std::map<int, int> hits;
  // The range runs through the core codes first and the word heads behind them, so a position
  // counts whichever way its word was recorded.
  for (u16 k = 0; k < CORE_CODES + Hdr().wrefs; ++k) {
    for (const auto& [story, position] : k < CORE_CODES ? Of_Code(k) : Of_Head(k - CORE_CODES)) {
      ++hits[position];
    }
  }
  std::string words;
  int position = 0;
  for (Text_Word word = Next_Word(text); word.length != 0; word = Next_Word(word.Rest())) {
    // Positions number the words that are left out too, so the walk advances for each word. In
    // "The price of oil, he said" positions 1, 2 and 3 are hit, which gives "price of oil". A word
    // recorded twice has 2 hits and is left out, so double indexing fails the comparison as well.
    if (hits[position++] == 1) words += (words.empty() ? "" : " ") + std::string(word.Text());
  }
  return words;
}

// Makes a word the only one of the global dictionary.
void Make_Global(std::string_view coded, u16 slot) {
  // The text goes to the start of section 0, which the two zeros behind its length refer to.
  // Count, root and leaf link must together describe a tree of this one slot, or the search would
  // miss the word.
  std::ranges::copy(coded, GDICT.gword_sects[0].begin());
  GDICT.gword_text[slot] = {static_cast<u8>(coded.size()), 0, 0};
  GDICT.gword_links[slot] = GLOBAL_LEAF;
  db_ghdr.ngword = 1;
  db_ghdr.groot = slot;
}

TEST(Words, Stems) {
  // A stem need not be a word: ANALYSIS gives ANALYSI and CRISES gives CRISI. Uneven results are
  // expected as well, such as CONTROL from CONTROLLING but CONTROLL from CONTROLLED.
  for (const auto& [word, stem] : Text_Pairs{
           {"CRIES", "CRY"},       {"CLASSES", "CLASS"},       {"SHARES", "SHARE"},
           {"WOLVES", "WOLF"},     {"KNIVES", "KNIFE"},        {"WIVES", "WIFE"},
           {"BOXES", "BOX"},       {"WATCHES", "WATCH"},       {"ANALYSIS", "ANALYSI"},
           {"NEWS", "NEWS"},       {"VIEWS", "VIEWS"},         {"PASSED", "PASS"},
           {"HOPPED", "HOP"},      {"CRIED", "CRY"},           {"SIGNALED", "SIGNAL"},
           {"HANDLED", "HANDLE"},  {"WRONGED", "WRONG"},       {"CHANGED", "CHANGE"},
           {"RAINED", "RAIN"},     {"PLAYED", "PLAY"},         {"HATED", "HATE"},
           {"STARTED", "START"},   {"RUNNING", "RUN"},         {"PASSING", "PASS"},
           {"HAVING", "HAVE"},     {"CONTROLLING", "CONTROL"}, {"CONTROLLED", "CONTROLL"},
           {"TELLING", "TELL"},    {"CANCELLING", "CANCEL"},   {"HANDLING", "HANDLE"},
           {"JOINING", "JOIN"},    {"MINING", "MINE"},         {"LEARNING", "LEARN"},
           {"CHANGING", "CHANGE"}, {"BANGING", "BANG"},        {"CREATING", "CREAT"},
           {"PLAYING", "PLAY"},    {"WORKING", "WORK"},        {"QUICKLY", "QUICK"},
           {"CUDDLY", "CUDDLE"},   {"PROBABLY", "PROBABLE"},   {"KINDLY", "KIND"},
           {"HAPPILY", "HAPPILY"}, {"BUSES", "BUSE"},          {"COMPANY'S", "COMPANY"},
           {"CRISES", "CRISI"},    {"PRAISES", "PRAISE"},      {"NEUROSES", "NEUROSI"},
           {"CLOSES", "CLOSE"},    {"THESES", "THESI"},        {"HEROES", "HERO"},
           {"MONTHES", "MONTHE"},  {"LIVES", "LIVE"},          {"GLASS", "GLASS"},
           {"THING", "THING"},     {"CORNING", "CORNING"},     {"LONGING", "LONGING"},
           {"CLINGING", "CLING"},  {"FAILED", "FAIL"},         {"BOWED", "BOW"},
           {"CURLING", "CURL"},    {"BILLING", "BILL"},        {"REVVING", "REVVE"},
           {"HOPING", "HOPE"},     {"LOOKING", "LOOK"},        {"PRICING", "PRICE"},
           {"SUPERBLY", "SUPERB"},
       }) {
    EXPECT_EQ(Stem_Word(word).View(), stem);
  }
}

TEST(Words, Coding_Takes_The_Longest_Whole_Group) {
  for (const auto& [word, coded] : Text_Pairs{
           {"INTERNATIONAL", "\x97\xAD\xE2\x0A"},
           {"PSYCHOLOGY", "\xC4\xB0\xA4\x80\xF1"},
           {"INGRAM", "\x98\xC9\xA5"},
           {"ADS", "\x01\x55\xCD"},
           {"INTE", "\x96\xDE"},
           {"NEW", "\xAE\xED"},
           {"3M", "3\xA5"},
           {"AT&T", "\x11&\xDD"},
           {"ab1", "ab1"},
           {"", ""},
       }) {
    // Lower-case letters, digits and & pass through unchanged, as ab1 shows, while the 13 capitals
    // of INTERNATIONAL shrink to 4 bytes.
    EXPECT_EQ(Encode_Word(word).View(), coded) << word;
  }
}

TEST(Words, Function_Words_Keep_Their_Numbers) {
  // The number is the index into core_refs under which occurrences are filed. The case of the
  // letters does not matter, and about, with 8680, is the word that later cases find under
  // CORE_WORDS.
  for (const auto& [word, code] :
       {std::pair{"about", 8680}, {"Of", 8701}, {"WITH", 8723}, {"can", 8724}, {"wells", 8728}}) {
    EXPECT_EQ(Classify_Word(word, ' ', ' ').code, code) << word;
  }
}

TEST(Words, Trailer_Lines) {
  // TRAILER leaves out one line; STOP is a trailer line that also raises Stop_Indexing.
  enum Verdict { NEWS, TRAILER, STOP };
  const struct {
    u8 feed;
    std::string text;  // with the character in front of the line
    Verdict verdict;
  } cases[] = {
      {99, ":SUBJECT: X", TRAILER},
      {99, ":Subject: X", NEWS},
      {99, " SUBJECT: X", NEWS},
      {4, " JAN 12 1996", TRAILER},
      {4, " Jan12 1996", TRAILER},
      {4, " Jan 12 1996", NEWS},
      {4, " JLY  5 1996", TRAILER},
      {4, " INX ----", TRAILER},
      {4, " JAN 12", NEWS},
      {4, " JUNE 5 1996", NEWS},
      {7, " JAN 12 1996", NEWS},
      {99, " 9:30 ET\r\n", TRAILER},
      {99, " 10:30 EST\r\n", TRAILER},
      {99, " 10:30 EST\n", NEWS},
      {99, " 10:30 ET now\r\n", NEWS},
      {11, " Rtr " + std::string(114, 'x'), TRAILER},
      {11, " Rtr " + std::string(115, 'x'), NEWS},
      {12, " REUTER\r\nx", TRAILER},
      {11, " REUTERS", NEWS},
      {40, " MORE", TRAILER},
      {13, " END OF NOTE", TRAILER},
      {7, " 12/31/96 09:30", TRAILER},
      {31, " CNW 09:30", TRAILER},
      {8, " TM/DT: 1", TRAILER},
      {67, " BN-NJ-7 x", TRAILER},
      {67, " BN-NJ-7" + std::string(24, 'x'), NEWS},
      {10, " 123456 abc de", TRAILER},
      {10, " 123456 abc def", NEWS},
      {28, " 09:30 ET  x", TRAILER},
      {54, " BW123 456789", TRAILER},
      {54, " BW123", NEWS},
      {1, " APTV-1", TRAILER},
      {17, " AP-DS-01 EDT", TRAILER},
      {17, " AP-DS-01 EST", NEWS},
      {56, " AP-WX-03-12-96 1430EST<", TRAILER},
      {27, " 0312 14", TRAILER},
      {5, "(END) DOW JONES NEWS 03-12-96", STOP},
      {5, " END) DOW JONES NEWS 03-12-96", TRAILER},
      {26, "(MORE) 11:45", STOP},
      {22, "(MORE) next", NEWS},
      {22, " MORE) 12", NEWS},
      {92, " 9:30:15AM EST 1234", STOP},
      {92, "\n10:30:15PM 1996", STOP},
      {92, " 10:30:15PM 1996", NEWS},
      {0, " ABviaKarvelon", TRAILER},
      {255, " ABCDviaKarvelon", NEWS},
  };
  // The character in front can decide: "(END)" with its bracket stops, while "END)" behind a blank
  // is a mere trailer. So can the length: on feed 11 a line that begins with Rtr is a trailer at 4
  // + 114 = 118 characters and news at 119.
  for (const auto& [feed, text, verdict] : cases) {
    Story_Feed_Id = feed;
    EXPECT_EQ(Is_Trailer_Line(text.substr(1), text[0]), verdict != NEWS) << text;
    // Reads the flag and clears it in one step; left set, it would count for the cases that
    // follow.
    EXPECT_EQ(std::exchange(Stop_Indexing, false), verdict == STOP) << text;
  }
}

TEST(Body_Index, Leaves_Out_Stop_Words_Fragments_And_Figures) {
  In_Empty_Pack([] {
    for (const auto& [text, indexed] : Text_Pairs{
             {" \r\n", ""},
             {"The price of oil, he said", "price of oil"},
             {"don't Don can't can you're we've it's T", "Don can ve T"},
             {"SUBJECT: Subject: TICKER", "Subject TICKER"},
             {"1995 1995, 95 7 $100 747 3M 123456", "1995 747 3M"},
             {"10:30am 30AM 1,500M 1.25X V1234 V123 & AT&T", "30AM V123 AT&T"},
             {"caf\xE9s na\xEFve", "caf na ve"},
         }) {
      EXPECT_EQ(Indexed_Words(4, text), indexed);
    }
    // A word of exactly MAX_WORD_LENGTH is indexed. With one character more it is skipped whole,
    // not cut, and the word behind it is still taken.
    const std::string longest(MAX_WORD_LENGTH, 'x');
    EXPECT_EQ(Indexed_Words(4, longest + " y" + longest + " oil"), longest + " oil");

    const char* const numbers = "oil 1st 1ST 5th 1995 1995A B2B";
    EXPECT_EQ(Indexed_Words(4, numbers), numbers);
    // The mode holds for the calls below it. 1st passes in each mode, 5th and 1995 need the filter
    // off, and 1ST and B2B fall out under All.
    Number_Filter_Mode = Number_Filter::Without_Capital;
    EXPECT_EQ(Indexed_Words(4, numbers), "oil 1st 1ST B2B");
    Number_Filter_Mode = Number_Filter::All;
    EXPECT_EQ(Indexed_Words(4, numbers), "oil 1st");
  });
}

TEST(Body_Index, Skips_Lines_But_Never_The_First) {
  In_Empty_Pack([] {
    // The first line with text is indexed although it looks like a trailer; the same kind of line
    // further down is skipped.
    EXPECT_EQ(Indexed_Words(11, "\r\nRtr oil\r\nRtr gas\r\ncoal"), "Rtr oil coal");
    EXPECT_EQ(Indexed_Words(22, "oil\r\ngas\r\n(END) 12\r\ncoal"), "oil gas");
    // Stop_Indexing is still set from the text before, as a new pack does not clear it. The first
    // line is indexed all the same, the second is not.
    EXPECT_EQ(Indexed_Words(22, "still indexed\r\nno more"), "still indexed");
    Stop_Indexing = false;
    Stpa_Flag = true;
    // With Stpa_Flag set, l0 and l1 are indexed, the six lines l2 to l7 are skipped, and indexing
    // resumes at l8.
    EXPECT_EQ(Indexed_Words(4, "l0\r\n\r\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8"), "l0 l1 l8");
  });
}

TEST(Body_Index, Takes_Tickers_In_The_Style_Of_The_Feed) {
  In_Empty_Pack([] {
    const struct {
      u8 feed;
      std::string_view text, words, symbols;
    } cases[] = {
        {11, "of <ibm.ha> rose", "of rose", " IBM.G"},
        {11, "of <IBM> <MSFT> rose", "of MSFT rose", " IBM MSFT"},
        {40, "<IBM> of <IBM.ABC> <TOOLONG>", "IBM of IBM ABC TOOLONG", ""},
        {22, "(IBM) (GM) of (T.ABC) rose (Ibm)", "GM of rose Ibm", " IBM GM ABC.C"},
        {53, "(NYSE:IBM) (OTC: GM) rose", "OTC rose", " IBM GM"},
        {9, "(NYSE:IBM) (NASDAQ: GM)", "IBM", " GM"},
        {3, "(TICKER: IBM) (NYSE: Gm)", "NYSE Gm", ""},
        {4, "of (IBM) <GM>", "of IBM GM", ""},
    };
    for (const auto& [feed, text, words, symbols] : cases) {
      for (const bool on : {false, true}) {
        // The switch changes the list of symbols alone. A ticker in the style of the feed can be
        // missing from the words even when it is off, so both rounds expect the same words.
        Intl_Tickers_On = on;
        EXPECT_EQ(Indexed_Words(feed, text), words) << text;
        EXPECT_EQ(Ticker_Text.View(), on ? symbols : "") << text;
      }
    }
  });
}

// Enough words to displace one another, many with the same first and last letters, each met again
// in a later pack with another global dictionary.
TEST(Body_Index, Remembered_Words_Are_Never_Mixed_Up) {
  In_Empty_Pack([] {
    std::vector<std::string> words;
    for (int n = 0; n < 3000; ++n) {
      // n % 19 and n / 19 together determine n, so the 3000 words are distinct: 40 gives QZZ2Z.
      // Each starts with Q and ends with Z.
      words.push_back("Q" + std::string(n % 19, 'Z') + std::to_string(n / 19) + "Z");
    }
    for (const u16 global : {7, 1234}) {
      Begin_Pack();
      Make_Global(Coded_Word(words[global]), global % 100);
      // Heads are handed out in order of first use, so turning round the last 1000 words gives
      // nearly all of them a head other than in the pack before, and one remembered from there
      // would show. Words 7 and 1234 lie below 2000 and keep their places.
      std::ranges::reverse(words.begin() + 2000, words.end());
      for (Hdr().stor = 0; Hdr().stor < 2; ++Hdr().stor) {
        for (const std::string& word : words) {
          ASSERT_EQ(Index_Story_Words("market about " + word), 0);
        }
      }
      EXPECT_EQ(CURPACK.gword_heads[global % 100], global);
      EXPECT_EQ(std::tuple(Hdr().gwrd, Hdr().lwrd, Hdr().wrefs), std::tuple(1, 2999, 3000));
      for (u16 head = 0; head < Hdr().wrefs; ++head) {
        ASSERT_EQ(Of_Head(head), (Occurrences{{0, 2}, {1, 2}}));
        const auto slot = Find_Local_Word_Cur(Coded_Word(words[head]));
        // The global word has no local slot, so its own number stands in for the head.
        ASSERT_EQ(slot ? CURPACK.lword_heads[*slot] : global, head);
      }
      // Each of the 3000 texts uses market and about once, in both stories, hence 6000 each;
      // markets has the same code as market.
      EXPECT_EQ(Of_Code(Sample_Core_Number("markets").value()).size(), 6000);
      EXPECT_EQ(Of_Code(CORE_WORDS).size(), 6000);
    }
  });
}

TEST(Word_Index, Chains_Occurrences_Through_Blocks) {
  In_Empty_Pack([] {
    Occurrences expected;
    for (u16 n = 0; n < 18; ++n) {
      Hdr().stor = n / 4;
      expected.emplace_back(n / 4, 100 + n);
      ASSERT_EQ(Add_Core_Word_Ref(5, 100 + n), 0);
      ASSERT_EQ(Add_Core_Word_Ref(CORE_WORDS, 100 + n), 0);
      ASSERT_EQ(Add_Word_Occurrence("X", 100 + n, "x"), 0);
      // The first occurrence sits in the head. A core block holds 16 more, so n = 16 needs one
      // block and n = 17 a second; a word block holds 2, so n = 17 needs nine. cdbuf counts the
      // blocks of both codes, stptb those of one.
      EXPECT_EQ(Hdr().stptb, (n + 15) / 16);
      EXPECT_EQ(Hdr().cdbuf, 2 * Hdr().stptb);
      EXPECT_EQ(Hdr().lgdbf, (n + 1) / 2);
    }
    EXPECT_EQ(Of_Code(5), expected);
    EXPECT_EQ(Of_Code(CORE_WORDS), expected);
    EXPECT_EQ(Of_Head(0), expected);
    EXPECT_EQ(Hdr().cwrd, 2);
  });
}

TEST(Word_Index, A_Full_Table_Refuses_And_Changes_Nothing) {
  const auto core = [] { return Add_Core_Word_Ref(5, 0); };
  const auto same_word = [] { return Add_Word_Occurrence("X", 0, "x"); };
  const auto new_word = [](size_t length) {
    // The word is derived from lwrd, so it is new after each word stored and the same again after
    // a refusal. X pads it to the length; a longer number stays as it is.
    return [length] {
      const std::string number = std::to_string(Hdr().lwrd * 7919 % 10007);
      return Add_Word_Occurrence(
          number + std::string(length - std::min(length, number.size()), 'X'), 0, "x");
    };
  };
  const auto accepted = [](auto add) {
    int count = 0;
    while (add() == 0) ++count;
    // Taken after the first answer other than 0, because that call may still have stored its item.
    // From then on nothing may change.
    const std::string before = Stored_Form(Hdr());
    EXPECT_EQ(add(), DB_PACK_FULL);
    EXPECT_EQ(Stored_Form(Hdr()), before);
    return count;
  };
  In_Empty_Pack([&] {
    // The occurrence that completes the count is stored but no longer answered with 0, so one
    // fewer is accepted than Of_Code finds.
    EXPECT_EQ(accepted(core), MAX_OCCURRENCES - 1);
    EXPECT_EQ(accepted(same_word), MAX_OCCURRENCES - 1);
    EXPECT_EQ(Of_Code(5).size(), MAX_OCCURRENCES);
    EXPECT_EQ(Of_Head(0).size(), MAX_OCCURRENCES);

    Begin_Pack();
    // Leaves one free block of each kind: a core code then takes 1 + 16 = 17 occurrences and a
    // word 1 + 2 = 3.
    Hdr().cdbuf = MAX_CORE_BLOCKS - 1;
    Hdr().lgdbf = MAX_WORD_BLOCKS - 1;
    EXPECT_EQ(accepted(core), 17);
    EXPECT_EQ(accepted(same_word), 3);

    Begin_Pack();
    EXPECT_EQ(accepted(new_word(1)), MAX_LOCAL_WORDS);
    Begin_Pack();
    EXPECT_EQ(accepted(new_word(64)), LOCAL_TEXT_SIZE / 64 - 1);

    Begin_Pack();
    ASSERT_EQ(same_word(), 0);
    // Local and global words draw on the same references. The new local word takes the last one,
    // so the global G is refused too.
    Hdr().wrefs = MAX_WORD_REFS - 1;
    EXPECT_EQ(accepted(new_word(8)), 1);
    Make_Global("G", 0);
    EXPECT_EQ(accepted([] { return Add_Word_Occurrence("G", 0, "g"); }), 0);
    EXPECT_EQ(Index_Story_Words("Xyzzy"), DB_PACK_FULL);
  });
}

TEST(Word_Index, Dumps_Each_Word_At_Its_First_Use) {
  In_Empty_Pack([] {
    Word_Dump_On = true;
    ASSERT_EQ(Open_Word_Dump_Files(), 0);
    Make_Global(Coded_Word("Xyzzy"), 3);
    // Each word is dumped in the spelling of its first use. xyzzys and QWERTZ are repeats, and
    // market, a core word, goes to neither file.
    ASSERT_EQ(Index_Story_Words("Xyzzy Qwertz market xyzzys QWERTZ Qwerty"), 0);
    EXPECT_EQ(File_Text("gwords.dat"), "Xyzzy\r\n");
    EXPECT_EQ(File_Text("lwords.dat"), "Qwertz\r\nQwerty\r\n");
  });
}

TEST(Word_Index, A_Closed_Pack_Without_A_Buffer_Has_No_Words) {
  In_Empty_Pack([] {
    Pack_Hdrs[1].lwrd = 2;
    EXPECT_EQ(Find_Local_Word_In_Pack("AA", 1), std::nullopt);
    // Word n runs from offset n to offset n + 1: B is byte 0 and AA is bytes 1 and 2. A is just a
    // part of AA and is not found.
    Pack_Lgdict[1] = std::make_shared<Local_Dict>(Local_Dict{{0, 1, 3, 0}, {'B', 'A', 'A'}});
    EXPECT_EQ(Find_Local_Word_In_Pack("AA", 1), 1);
    EXPECT_EQ(Find_Local_Word_In_Pack("A", 1), std::nullopt);
  });
}

TEST(Core_Dict, Refuses_A_Damaged_File) {
  const auto patched = [](size_t offset, std::string_view bytes) {
    return Sample_Core_Dic().replace(offset, bytes.size(), bytes);
  };
  const std::string whole = Sample_Core_Dic();
  // The file cut to four bytes shows the order of the checks: its first numbers are judged before
  // the rest is read, or it would fail with DB_READ_FAILED like the other short ones.
  const std::pair<std::string, int> cases[] = {
      {patched(0, "\3"), DB_WRONG_VERSION},
      {patched(2, "\xE7").substr(0, 4), DB_WRONG_VERSION},
      {patched(100, "\xFF\xFF"), DB_WRONG_VERSION},  // an offset
      {patched(17368, "\xFF"), DB_WRONG_VERSION},    // the first word
      {whole.substr(0, 5), DB_READ_FAILED},
      {whole.substr(0, 1000), DB_READ_FAILED},
      {whole.substr(0, whole.size() - 1), DB_READ_FAILED},
  };
  In_Empty_Pack([&] {
    for (const auto& [content, reason] : cases) {
      Put_File("core.dic", content);
      EXPECT_EQ(Load_Core_Dict(), DB_FAILED);
      EXPECT_EQ(db_errno, reason);
    }
    fs::remove("core.dic");
    EXPECT_EQ(Load_Core_Dict(), DB_FAILED);
    EXPECT_EQ(db_errno, DB_OPEN_FAILED);
  });
}

}  // namespace
}  // namespace karvelon::test

/*
 * Checks how tickers and subject mnemonics become codes and index entries of the current pack, and
 * how the subject file and the skip lists are read. The cases work on shared state: the header
 * Hdr(), the tables in CURPACK, the collected Ticker_Text and Subject_Text, and switches such as
 * Intl_Tickers_On. That state carries over between the steps of a case, so a step that needs a new
 * story raises Hdr().stor and clears the collected text itself. Subjects go in one by one, and
 * Finish_Story_Subjects then settles the categories that were held back.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "empty_pack.h"
#include "ingest/skip_lists.h"
#include "ingest/story_state.h"
#include "ingest/terms/subject_index.h"
#include "ingest/terms/symbol_index.h"
#include "ingest/terms/translation.h"

namespace karvelon::test {
namespace {

// Indexes a subject line as the next story, and gives the subject text that results.
std::string Subjects_Of(const std::string& line) {
  // A new story number keeps the entries of an earlier line from counting as duplicates of this
  // one.
  ++Hdr().stor;
  Subject_Text.Clear();
  Clear_Category_Counters();
  std::istringstream tokens(line);
  // Success is an answer of 0 or more, not 0 alone: ALGE, for one, answers 166. An unknown
  // mnemonic is no failure either; it just leaves no trace in the text.
  for (std::string token; tokens >> token;) EXPECT_GE(Add_Story_Subject(token), 0);
  EXPECT_GE(Finish_Story_Subjects(), 0);
  return std::string(Subject_Text);
}

// Loads a subject file and gives what the load printed.
std::string Load_Subject_Text(const std::string& text, int expected = 0) {
  Put_File("SUBJX000.LST", text);
  testing::internal::CaptureStdout();
  const int rc = Load_Subjects();
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, expected) << text.substr(0, 80);
  return printed;
}

int Loaded_Code(std::string_view mnemonic) {
  const Subject* subject = Find_Subject(mnemonic, Subject_Table::Loaded);
  return subject == nullptr ? 0 : subject->code;
}

TEST(Symbols, Codes) {
  // Each place of a symbol weighs 32 times the next: A alone is 33 * 32^4 = 34,603,008. Five
  // ampersands, at 59 a place, stay below 1 << 26 = 67,108,864, so a suffix added from bit 26 up
  // does not mix with them.
  EXPECT_EQ(Encode_Symbol("A"), 34'603'008);
  EXPECT_EQ(Encode_Symbol("&&&&&"), 63'861'659);
  EXPECT_EQ(Encode_Symbol("ibm.c"), Encode_Symbol("IBM") + (1 << 26));
  EXPECT_EQ(Encode_Symbol("IBM.O"), Encode_Symbol("IBM") + (5 << 26));
  // A character can be worth more than the 32 of its place and carry into the next one, so
  // different symbols can share a code, and a code does not lead back to one symbol.
  EXPECT_EQ(Encode_Symbol("AP"), Encode_Symbol("B0"));
  for (const char* text : {"", ".C", "IBM.", "IBM. ", "IBM.N", "IBM.CC", "ABCDEF", "A-B"}) {
    EXPECT_EQ(Encode_Symbol(text), 0) << text;
  }
}

TEST(Symbols, Tickers_Are_Normalised_By_Feed) {
  In_Empty_Pack([] {
    const struct {
      bool international;
      u8 feed;
      std::string token, listed;
    } cases[] = {
        {false, 4, "ibm.c", " IBM.C"},
        {false, 11, "IBM.N", ""},
        {false, 22, "JAPAN", ""},
        {false, 6, "JAPAN", " JAPAN"},
        {false, 4, std::string(300, 'A'), ""},
        {true, 29, "LABOR", ""},
        {true, 11, "ABC.HA", " ABC.G"},
        {true, 11, "ABC.A", " ABC"},
        {true, 40, "ABC.ZZ", " ABC.O"},
        {true, 11, "ABC.XYZ", ""},
        {true, 22, "T.IBM", " IBM.C"},
        {true, 35, "M.IBM", " IBM.C"},
        {true, 5, "X.IBM", " IBM"},
        {true, 22, "IBM.T", " IBM"},
        {true, 22, "AB.IBM", ""},
        {true, 22, "IBM.TO", ""},
        {true, 4, "IBM.ABCDE", " IBM"},
        {true, 4, "IBM.", ""},
    };
    for (const auto& [international, feed, token, listed] : cases) {
      ++Hdr().stor;
      Ticker_Text.Clear();
      Intl_Tickers_On = international;
      // A token that gives no ticker answers 0 as well; the empty text alone tells that it was
      // dropped.
      EXPECT_EQ(Add_Story_Ticker(token, feed), 0);
      EXPECT_EQ(Ticker_Text.View(), listed) << token;
    }
  });
}

TEST(Symbols, A_Story_Is_Indexed_Once_Under_Each_Symbol) {
  In_Empty_Pack([] {
    db_ghdr.nsyms = 1;
    db_ghdr.sroot = 7;
    GDICT.gsym_keys[7] = Encode_Symbol("GM");
    GDICT.gsym_links[7] = GLOBAL_LEAF;
    Hdr().stor = 3;
    for (const char* token : {"IBM", "GM", "ibm", "F", "GM"}) {
      ASSERT_EQ(Add_Story_Ticker(token, 4), 0);
    }

    EXPECT_EQ(Ticker_Text.View(), " IBM GM F");
    CURPACK.sym_refs.resize(Hdr().syms);
    // A global symbol is referred to by its slot and local symbol n by -1 - n: IBM is local 0 and
    // gives -1, GM gives 7, F is local 1 and gives -2. The repeated ibm and GM add nothing.
    EXPECT_EQ(CURPACK.sym_refs, (std::vector<SYM_REF>{{-1, 3}, {7, 3}, {-2, 3}}));
    // Seen from the -1 of entry 0, -2 sorts lower and 7 higher, hence entry 2 on the low side and
    // entry 1 on the high side.
    EXPECT_EQ(CURPACK.sym_links[0], (TREE_LINK{2, 1}));
    EXPECT_EQ(Find_Symnum_Cur(7), 1);
    EXPECT_EQ(Find_Symnum_Cur(8), std::nullopt);
    EXPECT_EQ(Find_Local_Symbol_Cur(Encode_Symbol("F")), 1);

    // The count in the header bounds the search: 30 is in the table, but behind the 2 symbols that
    // lsym declares.
    Pack_Hdrs[1].lsym = 2;
    Local_Sym_Tabs[1] = {10, 20, 30};
    EXPECT_EQ(Find_Local_Symbol_In_Pack(1, 20), 1);
    EXPECT_EQ(Find_Local_Symbol_In_Pack(1, 30), std::nullopt);
  });
}

TEST(Symbols, Full_Tables_Refuse) {
  In_Empty_Pack([] {
    for (int n = 0; n < 30; ++n) ASSERT_EQ(Add_Story_Ticker(std::to_string(100 + n), 4), 0);
    EXPECT_EQ(Hdr().syms, 30);
    // At 4 characters each, 27 of the 30 tickers fit. A full text ends the listing, not the
    // indexing.
    EXPECT_EQ(Ticker_Text.size(), 108);

    Begin_Pack();
    // 7919 and 10007 have no common factor, so the codes are distinct and come in scattered order;
    // rising codes would make the tree one long branch.
    for (int k = 0; k < MAX_LOCAL_SYMS - 1; ++k) ASSERT_EQ(Add_Local_Symbol(k * 7919 % 10007), k);
    // The symbol that takes the last slot is stored, yet already answered with DB_PACK_FULL. It
    // gets no story reference, or the MAX_SYM_REFS additions below would not all fit.
    EXPECT_EQ(Add_Story_Ticker("LAST", 4), DB_PACK_FULL);
    EXPECT_EQ(Add_Story_Ticker("MORE", 4), DB_PACK_FULL);
    EXPECT_EQ(Hdr().lsym, MAX_LOCAL_SYMS);
    EXPECT_EQ(CURPACK.lsym_codes.back(), Encode_Symbol("LAST"));

    for (int n = 0; n < MAX_SYM_REFS; ++n) ASSERT_EQ(Add_Symbol_Story(n * 7919 % 20011), 0);
    EXPECT_EQ(Add_Symbol_Story(-1), DB_PACK_FULL);
    EXPECT_EQ(Hdr().syms, MAX_SYM_REFS);
  });
}

TEST(Subjects, A_Category_Is_Indexed_Only_When_Nothing_Inside_It_Is_Named) {
  In_Empty_Pack([] {
    for (const u8 format : {OLD_PACK_FORMAT, New_Pack_Format}) {
      Hdr().format = format;
      EXPECT_EQ(Subjects_Of("alge ALGE NOSUCH XYZ"), " ALGE");
      // AFRC lies inside INTL, so INTL is dropped. AFRC itself waits for the end of the story, in
      // case one of its members follows, and so lands behind GOLD. In the next line ALGE is such a
      // member, and AFRC goes too.
      EXPECT_EQ(Subjects_Of("INTL AFRC GOLD"), " GOLD AFRC");
      EXPECT_EQ(Subjects_Of("INTL AFRC ALGE ASIA"), " ALGE ASIA");
      EXPECT_EQ(Subjects_Of("SPRT BB POL"), " POL BB");
      EXPECT_EQ(Subjects_Of("NOAM TX"), format == OLD_PACK_FORMAT ? " TX" : " TX NOAM");
    }
    // These date from the first pass of the loop: ALGE is entry 0, GOLD entry 1 and AFRC entry 2.
    // The category 16600 and its member 16604 share the leading 166, which is also the answer for
    // ALGE below.
    EXPECT_EQ(CURPACK.subj_refs[0], (SUBJ_REF{16604, 1}));
    EXPECT_EQ(CURPACK.subj_refs[2], (SUBJ_REF{16600, 2}));
    EXPECT_EQ(Add_Story_Subject("ALGE"), 166);
  });
}

TEST(Subjects, Mnemonics_Are_Renamed_For_The_Coding_Of_The_Pack) {
  In_Empty_Pack([] {
    Load_Subject_Text("!number_elements=2\r\n!fixed_size=5\r\n20001=G7\r\n20002=YEMN\r\n");
    // Renaming happens where the format of the pack and New_Subject_Coding disagree, and goes
    // towards the pack: GOS becomes G7 here, and G7 becomes GOS in the old pack below. Where they
    // agree, a mnemonic of the other coding is looked up as it stands, and GOS or G7 drops out.
    EXPECT_EQ(Subjects_Of("GOS SYEM"), " G7 YEMN");
    EXPECT_EQ(Subjects_Of("gos"), "");
    New_Subject_Coding = true;
    EXPECT_EQ(Subjects_Of("GOS YEMN"), " YEMN");
    Hdr().format = OLD_PACK_FORMAT;
    EXPECT_EQ(Subjects_Of("G7 YEMN"), " GOS NYEM");
    New_Subject_Coding = false;
    EXPECT_EQ(Subjects_Of("G7 SYEM"), " SYEM");
  });
}

TEST(Subjects, Set_The_Switches_Of_The_Word_Indexer_And_Outgrow_Their_Text) {
  In_Empty_Pack([] {
    Skip_Num_Sbj = {{0, "OIL"}};
    Subjects_Of("STP STPAXY OILB");
    EXPECT_FALSE(Stpa_Flag);
    EXPECT_EQ(Number_Filter_Mode, Number_Filter::Off);
    EXPECT_EQ(Subjects_Of("STVAX OIL"), " OIL");
    EXPECT_TRUE(Stpa_Flag);
    EXPECT_EQ(Number_Filter_Mode, Number_Filter::All);

    // The first category that does not fit is still indexed, and ends the list.
    Begin_Pack();
    const std::string fits =
        " ALBA ALGE ANDR ANGO ARGN ARMN AUSA AZER BAHR BANG BELG BELZ BENI BERM BHUT BOLV BRAZ "
        "BRUN BTSW BUFA BULG";
    EXPECT_EQ(Subjects_Of(fits + " AK GOLD BANK"), fits);
    // The listed mnemonics fill 21 * 5 = 105 characters. 23 references mean that two more were
    // indexed without being listed, the last of them GOLD.
    EXPECT_EQ(Hdr().subj, 23);
    EXPECT_EQ(CURPACK.subj_refs[22].code, Find_Builtin_Subject("GOLD")->code);
  });
}

// The links are stored, so the shortcuts must build the very tree that a plain walk builds.
TEST(Subjects, The_Index_Is_A_Plain_Tree_Up_To_Its_Capacity) {
  In_Empty_Pack([] {
    std::mt19937 random(1);
    std::vector<SUBJ_REF> refs;
    std::vector<TREE_LINK> links(MAX_SUBJ_REFS);
    while (refs.size() < MAX_SUBJ_REFS) {
      Hdr().stor += random() % 8 == 0 ? 1 : 0;
      const SUBJ_REF ref{static_cast<u16>(random() % 200), Hdr().stor};
      // Sought before the call, because the plain tree also tells what Add_Subj_Idx must answer.
      // Attach then needs the index that push_back is about to fill, so it has to come first.
      const auto place = Pack_Tree(links, refs.size()).Seek([&](u16 i) { return ref <=> refs[i]; });
      ASSERT_EQ(Add_Subj_Idx(ref.code), place.found ? ALREADY_INDEXED : 0);
      if (place.found) continue;
      place.Attach(refs.size());
      refs.push_back(ref);
      if (refs.size() == 5000) {
        // Spoils the shortcuts midway, so that the rest of the run depends on what Link_Subj_Chain
        // rebuilds.
        std::ranges::fill(Subj_Chain, 1);
        ASSERT_EQ(Link_Subj_Chain(), DB_OK);
      }
    }
    EXPECT_EQ(Add_Story_Subject("ALGE"), DB_PACK_FULL);
    EXPECT_EQ(CURPACK.subj_refs, refs);
    EXPECT_EQ(CURPACK.subj_links, links);
  });
}

TEST(Subjects, No_Shortcut_Leads_Out_Of_The_Tree) {
  In_Empty_Pack([] {
    for (; Hdr().stor < 2; ++Hdr().stor) ASSERT_EQ(Add_Subj_Idx(7), 0);
    // Cuts entry 1 off from the root, though it still lies in the table. A shortcut to it would
    // hang the next entry where no walk from the root arrives.
    CURPACK.subj_links[0] = {};
    CURPACK.subj_links[1] = {NONE, NONE};
    ASSERT_EQ(Link_Subj_Chain(), DB_OK);
    EXPECT_EQ(Add_Subj_Idx(7), 0);
    EXPECT_EQ(CURPACK.subj_links[0], (TREE_LINK{0, 2}));
  });
}

TEST(Subject_File, Is_Read_By_Whole_Lines) {
  In_Empty_Pack([] {
    for (const std::string end : {"\r\n", "\n"}) {
      std::string text = "!number_elements=9";
      for (const char* line : {"!fixed_size=5", "!version=3.01", "!link=1, 2;3 4 5", ";1234=NOTE",
                               "", "  166?\?=AFRC a remark", "16604=ALGE", "1660=LESS",
                               "????\?=NIL", "65535=NONE", "+12?\?=ODD", "x", "16605=ZED"}) {
        text += end + line;
      }
      // A count that does not match is printed, but the load still succeeds.
      EXPECT_EQ(Load_Subject_Text(text),
                "For 0 founded 4 should be 9\nLoading Subject Translation Table 000 Complete!\n");
      EXPECT_TRUE(Check_Subject_Version());
      EXPECT_EQ(Xlat_Tables[0].link, (std::array<u8, 4>{1, 2, 3, 4}));
      EXPECT_EQ(Find_Subject("afrc", Subject_Table::Loaded)->key, "166??");
      EXPECT_EQ(Loaded_Code("ZED"), 16605);
      EXPECT_EQ(Subjects_Of("NOTE LESS NIL NONE ODD AFRC"), " AFRC");
    }
    // The declared count of 1 ends the reading after ALGE. ZED was in the table loaded before, so
    // this also shows that a new load replaces the old one.
    Load_Subject_Text("!number_elements=1\r\n!fixed_size=5\r\n16604=ALGE\r\n16605=ZED\r\n");
    EXPECT_EQ(Loaded_Code("ZED"), 0);
  });
}

TEST(Subject_File, Is_Refused_Without_A_Count_Or_The_Right_Version) {
  In_Empty_Pack([] {
    for (const char* version :
         {"", "!version=2.00.1\r\n", "!version=\r\n", "!version=\r\n2.00.1\r\n"}) {
      // The load accepts these versions; refusing them is left to Check_Subject_Version. In the
      // last case the number stands on the line after its key and does not count.
      Load_Subject_Text(std::string("!number_elements=0\r\n") + version);
      EXPECT_FALSE(Check_Subject_Version()) << version;
    }
    const std::string count = "!number_elements=0\r\n";
    const std::string too_far = std::string(243, ';').append(count);
    const std::string too_large = count + std::string(65536, ';');
    for (const std::string& text : {std::string(), too_far, too_large}) {
      EXPECT_EQ(Load_Subject_Text(text, DB_BAD_SETUP),
                "-- ERROR -- Problem Loading Subject File!\n");
    }
    fs::remove("SUBJX000.LST");
    EXPECT_EQ(Load_Subject_File(), ENOENT);
  });
}

TEST(Subject_File, A_Further_Table_Is_Loaded_At_Its_First_Lookup) {
  In_Empty_Pack([] {
    std::array<XLAT_TABLE, 3> tables;
    ASSERT_EQ(Load_Xlat_Tables(tables), XLAT_LOADED);
    // Asked for before its file exists, table 2 fails to load, and that failure is remembered.
    // Table 1 is first asked for below, when its file is there.
    EXPECT_EQ(Xlat_Lookup("algiers", tables, 2), nullptr);
    for (const char* name : {"SUBJX001.LST", "SUBJX002.LST"}) {
      Put_File(name, "!number_elements=2\r\n!fixed_size=4\r\nGERM=bonn\r\nALGE=algiers\r\n");
    }
    EXPECT_EQ(Xlat_Lookup("ALGIERS", tables, 1)->code, 16604);
    EXPECT_EQ(Xlat_Lookup("algiers", tables, 2), nullptr) << "a failed load is not tried again";
  });
}

TEST(Skip_Lists, Are_Loaded_And_Matched) {
  In_Empty_Pack([] {
    std::string many;
    for (int n = 0; n < 200; ++n) many += std::to_string(n) + "\r\n";
    // The last line has no line end and is dropped, so the headline UNENDED matches nothing.
    Put_File("skipnum.hdl", "??NEWS\r\nUNENDED");
    Put_File("skiptext.hdl", "*NEWS\r\n" + std::string(256, 'X') + "\r\n***\r");
    Put_File("skipnum.sbj", many);
    ASSERT_EQ(Load_Skip_Headline(), 0);
    ASSERT_EQ(Load_Skip_Subj(), 0);

    const struct {
      std::string_view headline;
      bool numbers, text;
    } cases[] = {
        {"News", true, false},    {"A NEWSY", true, true},     {"A news", true, false},
        {"A  NEWS", true, false}, {"A B C NEWS", false, true}, {"UNENDED", false, false},
        {"", false, false},
    };
    for (const auto& [headline, numbers, text] : cases) {
      EXPECT_EQ(Matches_Up_To_Word(Skip_Num_Hdl, headline), numbers) << headline;
      EXPECT_EQ(Matches_At_Word(Skip_Text_Hdl, headline), text) << headline;
    }
    EXPECT_TRUE(Skip_Txtc_Hdl.empty());
    // Of the 200 entries in the file the list keeps the first 96, 0 to 95.
    EXPECT_TRUE(Matches_Whole(Skip_Num_Sbj, "95"));
    EXPECT_FALSE(Matches_Whole(Skip_Num_Sbj, "96"));

    Put_File("skiptxtc.hdl", many);
    // A zero byte ends the reading, so A is kept while B and C are lost.
    Put_File("skipnum.hdl", std::string("A\r\nB") + '\0' + "\r\nC\r\n");
    ASSERT_EQ(Load_Skip_Headline(), 0);
    EXPECT_EQ(Skip_Txtc_Hdl.size(), 160);
    EXPECT_EQ(Skip_Num_Hdl.size(), 1);
  });
}

}  // namespace
}  // namespace karvelon::test

/*
 * Prints database statistics from a scratch database and compares the resulting text. Each test
 * hands its body to With_Database, which opens the database first; the body then sets header
 * counters or stores stories and prints. Report returns the text of one print alone. What comes
 * out depends on the kind, on the globals Stats_Detail_On and App_Id and on which pack is current,
 * so the tests arrange these before they print.
 */
#include "rollover/statistics.h"

#include <gmock/gmock.h>

#include "ingest/terms/subject_index.h"
#include "ingest/words/word_index.h"
#include "platform/shared_segments.h"
#include "storage/settings.h"
#include "storage/tables/cur_area.h"
#include "support/sandbox.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

using testing::ContainsRegex;
using testing::EndsWith;
using testing::HasSubstr;

class Statistics : public testing::Test {
 protected:
  static void With_Database(const std::function<void()>& body) {
    In_Own_Process([&] {
      Open_Database();
      Feed_Code_Names[SAMPLE_FEEDS[0]] = "ABC";  // the other feeds have no name
      body();
    });
  }

  // A story of a feed slot that has nothing in the indexes but `hits` times this word.
  static void Store(u8 slot, const std::string& word, u32 hits) {
    // The occurrences must come before Store_Story, which takes them into the story that it
    // stores.
    for (u32 hit = 0; hit < hits; ++hit) ASSERT_EQ(Add_Word_Occurrence(word, hit, word), 0);
    Store_Story({.headline = "", .feed = SAMPLE_FEEDS[slot], .head = ""});
  }

  static std::string Report(Stats_Kind kind) {
    // A print adds to the end of an existing file, so earlier reports would otherwise precede this
    // one.
    fs::remove("NP_STAT.DAT");
    Print_Db_Stats(kind);
    return File_Text("NP_STAT.DAT");
  }

  // Members are built in the order of their declaration, and site_ needs the directory of
  // sandbox_.
  const Sandbox sandbox_;
  const Installation site_{sandbox_.Dir(), {.backup = false}};
};

TEST_F(Statistics, ShowTheCountersOfThePackAndTheDictionary) {
  With_Database([] {
    Store(0, "A", 1);
    Store(0, "B", 1);
    // This makes pack 1 current, hence the 1 under pk#. The words A and B are then counted in the
    // global dictionary, as ngword 2.
    Roll_Over();
    PACK_HDR& hdr = *CURPACK.cur_hdr;
    u16 value = 0;
    // The counters get 1 to 13 in the order of the printed columns, so two swapped columns would
    // show.
    for (u16* counter : {&hdr.stor, &hdr.dt, &hdr.time, &hdr.subj, &hdr.syms, &hdr.lsym, &hdr.lwrd,
                         &hdr.lbyte, &hdr.gwrd, &hdr.lgdbf, &hdr.cwrd, &hdr.cdbuf, &hdr.stptb}) {
      *counter = ++value;
    }
    hdr.txtsize = 123456;
    // The report counts the bits of each map: slot 2 holds 3, which is two stories, and slot 6
    // holds 7, which is three. Slot 1 holds 0 and is left out, so eight entries remain, seven on
    // the first line and one on the second.
    for (u8 slot = 0; slot < 9; ++slot) CURPACK.src_bms[slot][0] = slot == 1 ? 0 : slot + 1;

    const std::string report = Report(STATS_STARTUP);
    EXPECT_THAT(report, ContainsRegex("^\n\n\tDB STATISTICS/Startup    [0-9]+:[0-9]{2}:[0-9]{2} -- "
                                      "[0-9]+/[0-9]{2}/[0-9]{4}\npk#"));
    EXPECT_EQ(report.substr(report.find("pk#")),
              "pk# txtsize stor dt time subj syms lsym lwrd lbyte gwrd lgdbf cwrd cdbuf stptb\n"
              "=== ======= ==== == ==== ==== ==== ==== ==== ===== ==== ===== ==== ===== =====\n"
              "  1  123456    1  2    3    4    5    6    7     8    9    10   11    12    13\n"
              "[AB,   1]  [  ,   2]  [  ,   1]  [  ,   2]  [  ,   2]  [  ,   3]  [  ,   1]  \n"
              "[  ,   2]  \n"
              "\n"
              "\tGDICT STATISTICS\n"
              "nsyms  sroot  ngword  groot ngsect  ngwbyte\n"
              "=====  =====  ======  ===== ======  =======\n"
              "    0      0       2      0       1        2\n"
              "\n");
  });
}

TEST_F(Statistics, SplitTextSubjectsAndWordsOverTheFeeds) {
  With_Database([] {
    ASSERT_EQ(Add_Subj_Idx(500), 0);
    Store(0, "A", 3);
    Store(5, "A", 40000);
    Store(0, "A", 1);
    Store(5, "B", 40000);
    ASSERT_EQ(Add_Word_Occurrence("A", 0, "A"), 0);  // of a story that is not stored
    // Sizes are differences of 16-bit offsets that may wrap. The first feed has 60000 + (1000 -
    // 65000 + 65536) = 61536 bytes, the other 5000 + 7 = 5007.
    std::ranges::copy(std::array<u16, 5>{0, 60000, 65000, 1000, 1007},
                      CURPACK.text_offsets.begin());

    Stats_Detail_On = true;
    EXPECT_THAT(Report(STATS_MISC), EndsWith("\n[AB,   2]  [  ,   2]  \n\n\n"));
    // Stats_Detail_On alone adds no table to this kind of report; it takes APP_CLEANUP as well.
    // The last column counts 3 + 1 = 4 hits of one word, and 2 * 40000 = 80000 hits of two words,
    // more than 16 bits hold.
    App_Id = APP_CLEANUP;
    EXPECT_THAT(Report(STATS_MISC), EndsWith("\n\n"
                                             "Fd  Nsty  TextSize  Nsubj  Nlgwrd\n"
                                             "==  ====  ========  =====  ======\n"
                                             "AB     2     61536      1      2(1,4)\n"
                                             "       2      5007      0      2(2,80000)\n"
                                             "\n\n\n"));
  });
}

TEST_F(Statistics, HaveThePartsOfTheirKind) {
  With_Database([] {
    Stats_Detail_On = true;
    // App_Id is left alone here, so with the details on only the rollover report has the table.
    for (const auto& [kind, title, dictionary, table] :
         {std::tuple{STATS_SAVE_ON_EXIT, "/Save on Exit ", true, false},
          std::tuple{STATS_ONLINE_SAVE, "/On Line Save ", false, false},
          std::tuple{STATS_ROLLOVER, "/Pack Roll Over ", true, true},
          std::tuple{STATS_MISC, "/Keyboard-Misc ", false, false}}) {
      const std::string report = Report(kind);
      EXPECT_THAT(report, HasSubstr(title));
      EXPECT_EQ(report.find("GDICT") != std::string::npos, dictionary) << title;
      EXPECT_EQ(report.find("Nlgwrd") != std::string::npos, table) << title;
    }

    // The loop above left a file behind, which would spoil the check that screen output creates
    // none.
    fs::remove("NP_STAT.DAT");
    testing::internal::CaptureStdout();
    Print_Db_Stats(STATS_SCREEN);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("/Screen Output "));
    EXPECT_FALSE(fs::exists("NP_STAT.DAT"));
  });
}

TEST_F(Statistics, StartANewFileOnlyAtTheRolloverOfPackZero) {
  With_Database([] {
    Put_File("NP_STAT.ODT", "oldest");
    Put_File("NP_STAT.DAT", "older");
    Print_Db_Stats(STATS_MISC);
    // Pack 0 is still current, so the old file with the report just added becomes NP_STAT.ODT,
    // replacing "oldest". The next rollover report comes from pack 1 and joins the new file.
    Print_Db_Stats(STATS_ROLLOVER);
    Roll_Over();
    Print_Db_Stats(STATS_ROLLOVER);
    EXPECT_THAT(File_Text("NP_STAT.ODT"), ContainsRegex("^older.*Keyboard-Misc"));
    EXPECT_THAT(File_Text("NP_STAT.DAT"), ContainsRegex("Roll Over.*Roll Over"));

    fs::remove("NP_STAT.DAT");
    // A directory of that name makes opening the file fail, which must end up in the log.
    fs::create_directory("NP_STAT.DAT");
    Print_Db_Stats(STATS_MISC);
    EXPECT_THAT(File_Text("DB.LOG"), HasSubstr("--ERROR--  Failed to Open/Create NP_STAT.DAT\n"));
  });
}

}  // namespace
}  // namespace karvelon::test

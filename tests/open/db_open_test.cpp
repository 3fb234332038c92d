#include "open/db_open.h"

#include <gmock/gmock.h>

#include <functional>

#include "filled_ring.h"
#include "rollover/pack_save.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "support/checker/check.h"
#include "support/checker/raw_database.h"
#include "support/faults/faults.h"
#include "support/sandbox.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

using ::testing::IsEmpty;

// Offsets in the files of a ring of four, with packs 0 and 1 closed and pack 2 current.
constexpr u64 HEADER = 4404;
constexpr u64 CUR_HEADER = 2 * HEADER;
constexpr u64 GWORDS = 30000;
constexpr u64 SYM_LINKS = 4100;
constexpr u64 GWORD_HEADS = 102404;
constexpr u64 CBLK_NEXT = 259076 + 2 * GWORDS;
constexpr u64 GLOB_WORDS = 18 + 6144 * 11 + 65535 * 3;

TEST_F(Open, RefusesNumbersThatLeadAstray) {
  const struct {
    const char* file;
    u64 offset;
    u16 value;
    int error;
  } cases[]{
      {"config.np", 1, 0, -18},
      {"config.np", 0, 8, -3},
      {"core.dic", 2, 8679, -3},
      {"core.dic", 100, 0xFFFF, -3},
      {"main/curperm.np", 0, 4, -18},
      {"main/curperm.np", 2, 4, -18},
      {"main/curperm.np", SYM_LINKS, 10000, -4},
      {"main/curperm.np", SYM_LINKS + 4, 1, -4},
      {"main/curperm.np", GWORD_HEADS, 23039, -4},
      {"main/curperm.np", CBLK_NEXT, 0, -4},
      {"main/curperm.np", CBLK_NEXT, 52223, -4},
      {"main/header.np", 0x0A, 8193, -4},
      {"main/header.np", HEADER + 0x14, 9729, -4},
      {"main/header.np", CUR_HEADER + 0xC28, 97, -4},
      {"main/header.np", CUR_HEADER + 0xC28, 96, -4},
      {"main/date.idx", 2 * 40960, 6144, -4},
      {"main/subj.idx", 2 * 57344, 0xFFFF, -4},
      {"main/lgdict.np", 688130 + 2, 0xFFF0, -4},
      {"main/lgdict.np", 2 * 688130 + 2, 0xFFF0, -4},
      {"main/header.np", CUR_HEADER + 0x16, 45000, -4},
      {"main/linkhdr.np", 2 * 280134, 257, -4},
      {"main/glob0.dic", 0, 0x3001, -11},
      {"main/glob0.dic", 3, 0, -11},
      {"main/glob0.dic", 7, 6145, -11},
      {"main/glob0.dic", 9, 6143, -11},
      {"main/glob0.dic", GLOB_WORDS + 3 * GWORDS + 2, 0xFFFF, -11},
      {"main/glob0.dic", GLOB_WORDS + 7 * GWORDS, 0, -11},
      // No damage: the other dictionary, and counters of a pack that is reset anyway.
      {"main/glob1.dic", 0, 0x3001, 0},
      {"main/header.np", 3 * HEADER + 0x14, 0xFFFF, 0},
  };
  for (const auto& [file, offset, value, error] : cases) {
    SCOPED_TRACE(std::string(file) + " at " + std::to_string(offset));
    const auto former = Peek<u16>(file, offset);
    Poke(file, offset, value);
    Expect_Open(error);
    Poke(file, offset, former);
  }
}

// A loop would hold the walk for ever, and a take past the records would be indexed outside the
// table.
TEST_F(Open, RefusesALinkTableThatLoopsOrNamesAStoryPastTheRecords) {
  constexpr u64 RECORD = 2 * 280134;
  constexpr u64 HEAD = RECORD + 70;
  const char* const file = "main/linkhdr.np";
  ASSERT_EQ(Peek<u16>(file, RECORD), 0);
  // One link of one take, story 2:0, in header 0.
  Poke<u16>(file, RECORD, 1);
  Poke<u8>(file, RECORD + 2, 1);
  Poke<u32>(file, RECORD + 34, 0);
  Poke<u16>(file, HEAD + 4, 1);
  Poke(file, HEAD + 8, STORY_ID{2, 0});
  Poke(file, HEAD + 64, std::array<u16, 3>{0, NONE, 0});
  Expect_Open(0);

  const std::pair<u64, u16> cases[]{
      {HEAD + 66, 0},            // the header is its own successor
      {HEAD + 10, MAX_STORIES},  // the story of the take
  };
  for (const auto& [offset, value] : cases) {
    SCOPED_TRACE(offset);
    const auto former = Peek<u16>(file, offset);
    Poke(file, offset, value);
    Expect_Open(-4);
    Poke(file, offset, former);
  }
}

// It could borrow from the word before it now, but not once the roll-over has sorted them.
TEST_F(Open, RefusesFrontCodingInTheCurrentPack) {
  const auto second_word = Peek<u16>("main/lgdict.np", Local_Offsets_Area(2, 1).offset + 2);
  ASSERT_GE(second_word, 2);
  Patch_File("main/lgdict.np", Local_Text_Area(2, MAX_LOCAL_WORDS).offset + second_word, "\xFF");
  Expect_Open(-4);
}

TEST_F(Open, SaysWhyAFileIsOfNoUse) {
  const std::pair<const char*, int> missing[]{
      {"KARVELON.INI", -10}, {"main/np3", -1},      {"backup/time.idx", -1},
      {"config.np", -8},     {"SUBJX000.LST", -10}, {"core.dic", -8},
      {"userdat.db", -8},    {"userprf.db", -8},    {"query.dat", -8},
  };
  for (const auto& [file, error] : missing) {
    SCOPED_TRACE(file);
    fs::rename(file, "aside");
    Expect_Open(error, false);
    fs::rename("aside", file);
  }
  for (const char* file : {"curperm.np", "header.np", "lgdict.np", "cdict.np", "glob0.dic", "np2",
                           "prfinfo.dat", "srcbms.knt", "user1.bms", "linkhdr.np", "alert0.np"}) {
    SCOPED_TRACE(file);
    const Interception disk({{.call = Call::Read, .file = file, .effect = Effect::Cut_Short}});
    Expect_Open(-4);
  }
}

TEST_F(Open, StoresOnBehindStaleLinks) {
  const Raw_Header hdr = Raw_Database(site.Main()).Header(2);
  Patch_File("main/curperm.np", SYM_LINKS + 4 * hdr.syms, std::string(400, '\x7F'));
  Patch_File("main/curperm.np", CBLK_NEXT + 2 * hdr.cdbuf, std::string(400, '\x01'));
  const std::vector<Story> more = Generate_Stories(200);
  Fill(site, std::span(more).last(50));
  EXPECT_THAT(Check(site.Main()), IsEmpty());
}

TEST_F(Open, EmptiesThePacksWhoseSaveDidNotFinish) {
  Patch_File("main/header.np", 1, "\x07");
  Patch_File("main/header.np", HEADER, "\x01\x07");
  Patch_File("main/header.np", CUR_HEADER, "\x01");
  fs::resize_file("main/curperm.np", 4);
  In_Own_Process([] {
    ASSERT_EQ(Db_Open(true), 0);
    EXPECT_EQ(Pack_Hdrs[0].stor, 50);
    EXPECT_EQ(Pack_Hdrs[1].stor + CURPACK.cur_hdr->stor, 0);
    EXPECT_EQ(User_Knt[0][1].count + Feed_Knt[0][2].count, 0);
    EXPECT_EQ(Old_Fmt_Packs, PACK_BMS{1});
  });
}

// A failing Backup fails no open: the current pack is disowned there, claiming no story, and the
// next open keeps it so.
TEST_F(Open, OnlyTheServiceMarksTheBackup) {
  Expect_Open(0);
  EXPECT_THAT(Changed_Files(site.Main(), site.Backup()), IsEmpty());
  Expect_Open(0, false);
  EXPECT_THAT(Changed_Ranges("main/header.np", "backup/header.np"),
              ::testing::ElementsAre(Byte_Range{CUR_HEADER, CUR_HEADER + 1}));
  const std::string marked = File_Text("backup/header.np");
  // The open measures each file of the Backup first, then reads its headers, and then mirrors,
  // reading each header before it writes it.
  for (const Fault& fault :
       {Fault{Call::Open, "backup/np2", 2}, Fault{Call::Write, "backup/header.np"},
        Fault{Call::Close, "backup/header.np", 4}}) {
    SCOPED_TRACE(testing::PrintToString(fault.call) + " " + fault.file);
    Put_File("backup/header.np", marked);
    {
      const Interception disk({fault});
      Expect_Open(0, false);
    }
    Expect_Open(0, false);
    EXPECT_EQ(Peek<u8>("backup/header.np", CUR_HEADER), PACK_BEING_SAVED);
    EXPECT_EQ(Peek<u16>("backup/header.np", CUR_HEADER + 0x0A), 0) << "stories claimed";
    EXPECT_EQ(Peek<u16>("main/header.np", CUR_HEADER + 0x0A), 50);
  }
}

// As an older library left a closed pack that the Backup had missed a write of: marked, with its
// counts. The open takes it for one that the Backup lacks, and no save marks it complete there.
TEST_F(Open, KeepsAClosedPackThatTheBackupHoldsUnfinished) {
  Poke<u8>("backup/header.np", 0, PACK_BEING_SAVED);
  In_Own_Process([] {
    Open_Database(Opening::Service);
    ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
  });
  EXPECT_EQ(Peek<u8>("backup/header.np", 0), PACK_BEING_SAVED);
  EXPECT_EQ(Peek<u16>("backup/header.np", 0x0A), 0) << "stories claimed";
  EXPECT_EQ(Peek<u8>("backup/header.np", HEADER), PACK_COMPLETE);
  EXPECT_EQ(Peek<u8>("backup/header.np", CUR_HEADER), PACK_COMPLETE);
}

// A roll-over that a kill cut short once the Backup's header of the closed pack said it closed, but
// before the Backup's ring moved. The open finishes the Backup's part only where that header holds
// Main's count: a Backup that holds fewer stories of the closed pack lacks it, and keeps its ring.
TEST_F(Open, FinishesTheBackupsRollOverOnlyOverThePackThatItHoldsWhole) {
  In_Own_Process([] {
    Open_Database(Opening::Service);
    Roll_Over();
  });
  const std::string backup = box.Dir() / "rolled";
  Copy_Directory(site.Backup(), backup);
  for (const u16 count : {50, 49}) {
    SCOPED_TRACE(count);
    Copy_Directory(backup, site.Backup());
    Poke<u16>("backup/curperm.np", 0, 2);
    Poke<u8>("backup/header.np", CUR_HEADER, PACK_CLOSED);
    Poke<u16>("backup/header.np", CUR_HEADER + 0x0A, count);
    In_Own_Process([] { Open_Database(Opening::Service); });
    const bool whole = count == 50;
    EXPECT_EQ(Peek<u16>("backup/curperm.np", 0), whole ? 3 : 2) << "the Backup's ring";
    EXPECT_EQ(Peek<u8>("backup/header.np", CUR_HEADER), whole ? PACK_COMPLETE : PACK_BEING_SAVED);
    EXPECT_EQ(Peek<u16>("backup/header.np", CUR_HEADER + 0x0A), whole ? 50 : 0);
  }
}

// Once a clean-up has begun, one database is half rebuilt or half copied, and the repair needs the
// other as it is. The service's open then writes nothing at all, not even its mark on the Backup.
TEST_F(Open, ForTheServiceLeavesAClean_UpThatHasBegunToTrimmox) {
  const auto phase = [](u16 value) {
    return [=] { Put_Status("main", {.last_pack = 2, .live_pack = 2, .phase = value}); };
  };
  const struct {
    const char* name;
    std::function<void()> put;
    int error;
  } cases[]{
      {"none", [] {}, 0},
      {"requested", phase(0), 0},
      {"short", [] { Put_File("main/CLSTATUS.DAT", std::string(15, '\1')); }, 0},
      {"rebuilding", phase(1), DB_INCONSISTENT},
      {"rebuilt", phase(2), DB_INCONSISTENT},
      {"beyond", phase(3), DB_INCONSISTENT},
      {"unreadable", [] { fs::create_directory("main/CLSTATUS.DAT"); }, DB_INCONSISTENT},
  };
  Copy_Directory("main", "before/main");
  Copy_Directory("backup", "before/backup");
  for (const auto& [name, put, error] : cases) {
    SCOPED_TRACE(name);
    Copy_Directory("before/main", "main");
    Copy_Directory("before/backup", "backup");
    put();
    Copy_Directory("main", "request/main");
    Expect_Open(error, /*no_server=*/false);
    if (error != 0) {
      EXPECT_THAT(Changed_Files("request/main", "main"), IsEmpty());
      EXPECT_THAT(Changed_Files("before/backup", "backup"), IsEmpty());
      Expect_Open(0);  // as trimmox opens it
    }
    fs::remove_all("main/CLSTATUS.DAT");
  }
}

// Refused before it changes anything: the first opening goes on as if there had been no other.
TEST(Reopening, IsRefusedAndLeavesTheFirstOpeningAsItWas) {
  const std::vector<Story> stories = Generate_Stories(120, {.per_pack = 50});
  const Sandbox box;
  const Installation site(box.Dir());
  In_Own_Process([&] {
    Open_Database();
    Store_Stories(std::span(stories).first(60));
    ASSERT_EQ(Db_Open(true), DB_FAILED);
    EXPECT_EQ(db_errno, DB_BAD_SETUP);
    Store_Stories(std::span(stories).subspan(60));
    Save_Database();
  });

  const Sandbox elsewhere;
  const Installation in_one_go(elsewhere.Dir());
  Fill(in_one_go, stories);
  EXPECT_THAT(Changed_Files(site.Main(), in_one_go.Main()), IsEmpty());
}

TEST(Ring, MayHaveAnySize) {
  for (const u16 packs : {1, 17, 128}) {
    const Sandbox box;
    const Installation site(box.Dir(), {.packs = packs, .backup = false});
    Fill(site, Generate_Stories(3));
    In_Own_Process([] {
      ASSERT_EQ(Db_Open(true), 0);
      EXPECT_EQ(CURPACK.cur_hdr->stor, 3);
    });
  }
}

}  // namespace
}  // namespace karvelon::test

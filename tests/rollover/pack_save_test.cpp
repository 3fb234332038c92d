#include "rollover/pack_save.h"

#include <gmock/gmock.h>

#include <set>

#include "bitmaps/count_files.h"
#include "platform/host/console.h"
#include "rollover/at_rest.h"
#include "rollover/convert/core_words.h"
#include "rollover/convert/local_words.h"
#include "rollover/convert/symbols.h"
#include "rollover/new_pack.h"
#include "rollover/rollover.h"
#include "rollover/write_threads.h"
#include "storage/table_jobs.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"
#include "storage/tables/stored_objects.h"
#include "storage/write_job.h"
#include "support/checker/check.h"
#include "support/checker/raw_database.h"
#include "support/faults/faults.h"
#include "support/sandbox.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(SaveThreads, RunAJobThatWasStartedBeforeTheyWere) {
  In_Own_Process([] {
    Start_Job(JOB_SUBJ_IDX, Save_Kind::Shared);
    CURPACK.subj_refs.resize(1);
    ASSERT_EQ(Create_Write_Threads(), 0);
    EXPECT_EQ(Await_Job(JOB_SUBJ_IDX), -5);  // no file is open
  });
}

class PackSave : public testing::Test {
 protected:
  void With_Stories(size_t count, const std::function<void()>& body) const {
    In_Own_Process([&] {
      Open_Database(Opening::Service);
      Store_Stories(Generate_Stories(count));
      body();
    });
  }

  u8 State_On_Disk() const { return Peek<u8>(site_.Main() / "header.np", 0); }

  const Sandbox sandbox_;
  const Installation site_{sandbox_.Dir(), {.packs = 3}};
};

TEST_F(PackSave, ThatFailsLeavesTheMarkAndCanBeTriedAgain) {
  With_Stories(30, [&] {
    for (const char* file :
         {"curperm.np", "np0", "src0.idx", "alert0.np", "name.idx", "time.idx", "date.idx",
          "subj.idx", "lgdict.np", "cdict.np", "linkhdr.np", "srcbms.knt"}) {
      SCOPED_TRACE(file);
      const Interception disk({{Call::Write, file}});
      EXPECT_EQ(Save_Pack(), -5);
      EXPECT_EQ(State_On_Disk(), PACK_BEING_SAVED);
    }
    for (const u32 nth : {1, 2, 3}) {
      const Interception disk({{Call::Write, "header.np", nth}});
      EXPECT_EQ(Save_Pack(), -5);
    }
    const Interception disk({{Call::Write, "cdict.np"}});
    EXPECT_EQ(Save_Pack(), -5);
    EXPECT_EQ(Save_Pack(), 0);
  });
  EXPECT_THAT(Check(site_.Main()), IsEmpty());
  EXPECT_EQ(Raw_Database(site_.Main()).Stories().size(), 30U);
}

// Opened for the service, a save whose tables do not all reach Main's disk has failed, and leaves
// its mark. Of an empty pack it writes the ring's position, and has it on the disk in each copy.
TEST_F(PackSave, FailsWhenAFileOfMainCannotBeSynced) {
  With_Stories(30, [&] {
    const Interception disk({{Call::Sync, "main/subj.idx"}});
    EXPECT_EQ(Save_Pack(), -5);
    EXPECT_TRUE(disk.Struck());
    EXPECT_EQ(State_On_Disk(), PACK_BEING_SAVED);
  });
}

TEST_F(PackSave, SyncsTheRingOfAnEmptyPack) {
  With_Stories(0, [&] {
    const Interception disk;
    ASSERT_EQ(Save_Pack(), 0);
    const Call_Trace trace = disk.Trace();
    for (const char* ring : {"main/curperm.np", "backup/curperm.np"}) {
      const auto write = std::ranges::find_if(trace, [&](const Traced_Call& call) {
        return call.call == Call::Write && call.Is_On(ring);
      });
      ASSERT_NE(write, trace.end()) << ring;
      EXPECT_TRUE(std::any_of(write, trace.end(), [&](const Traced_Call& call) {
        return call.call == Call::Sync && call.Is_On(ring);
      })) << ring;
    }
  });
}

TEST_F(PackSave, MirrorsTheIndexesAndHeadersOnlyWhenUnlocked) {
  With_Stories(30, [&] {
    ASSERT_EQ(Save_Pack(), 0);
    EXPECT_THAT(
        Changed_Files(site_.Main(), site_.Backup()),
        ElementsAre("alert0.np", "cdict.np", "curperm.np", "date.idx", "header.np", "lgdict.np",
                    "name.idx", "src0.idx", "srcbms.knt", "subj.idx", "time.idx"));
    ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
    EXPECT_THAT(Changed_Files(site_.Main(), site_.Backup()), IsEmpty());
  });
}

// Each in a process of its own. The save succeeds, since Main has all of it; the Backup disowns
// the pack, and the operator is told once.
TEST_F(PackSave, OfAnEmptyPackThatTheBackupMissesTellsTheOperatorOnce) {
  for (const char* failing : {"curperm.np", "header.np", "fldbms.knt"}) {
    SCOPED_TRACE(failing);
    With_Stories(0, [&] {
      fs::remove("DB.LOG");
      {
        const Interception disk({{Call::Write, std::string("backup/") + failing}});
        EXPECT_EQ(Save_Pack(), 0);
      }
      EXPECT_EQ(Save_Pack(), 0);
      const std::string log = File_Text("DB.LOG");
      const std::string told = "The Backup missed a write of pack 0";
      EXPECT_NE(log.find(told), std::string::npos) << log;
      EXPECT_EQ(log.find(told), log.rfind(told)) << log;
      EXPECT_EQ(Peek<u8>(site_.Backup() / "header.np", 0), PACK_BEING_SAVED);
      EXPECT_EQ(Peek<u16>(site_.Backup() / "header.np", 0x0A), 0) << "stories claimed";
    });
  }
}

// A save that cannot write the Backup's copy of the ring or of a header names the file in the
// words that log watchers look for, beside the line that says what the Backup lacks from now on.
TEST_F(PackSave, ThatCannotMirrorTheRingOrAHeaderNamesTheFileToCopy) {
  using enum Save_Kind;
  const struct {
    size_t stories;
    Save_Kind kind;
    const char* failing;  // in the Backup
    u32 nth;
    std::vector<std::string> named;  // in this order
  } cases[]{
      {0, Shared, "curperm.np", 1, {"curperm.np", "header.np"}},
      {0, Shared, "header.np", 1, {"header.np"}},
      {0, Shared, "fldbms.knt", 1, {}},
      {30, Sole_Use, "header.np", 1, {"header.np"}},  // marked before the tables
      {30, Sole_Use, "header.np", 2, {"header.np"}},  // marked complete
      {30, Sole_Use, "header.np", 3, {"header.np"}},  // all the headers
      {30, Sole_Use, "subj.idx", 1, {}},
  };
  const std::string copy_line = "Please copy the file ";
  const fs::path fresh = sandbox_ / "fresh";
  for (const char* db : {"main", "backup"}) Copy_Directory(db, fresh / db);
  for (const auto& [stories, kind, failing, nth, named] : cases) {
    SCOPED_TRACE(std::string(failing) + " #" + std::to_string(nth));
    for (const char* db : {"main", "backup"}) Copy_Directory(fresh / db, db);
    With_Stories(stories, [&] {
      fs::remove("DB.LOG");
      {
        const Interception disk({{Call::Write, std::string("backup/") + failing, nth}});
        EXPECT_EQ(Save_Pack(kind), 0);
        EXPECT_TRUE(disk.Struck());
      }
      const std::string log = File_Text("DB.LOG");
      EXPECT_THAT(log, testing::HasSubstr("The Backup missed a write of pack 0"));
      std::vector<std::string> told;
      for (size_t at = log.find(copy_line); at != std::string::npos;
           at = log.find(copy_line, at + 1)) {
        at += copy_line.size();
        told.push_back(log.substr(at, log.find(' ', at) - at));
      }
      EXPECT_EQ(told, named) << log;
      for (const std::string& file : named) {
        EXPECT_THAT(log,
                    testing::HasSubstr(copy_line + file + " from data to backup directory!\r\n"));
      }
    });
  }
}

TEST_F(PackSave, OfAPackMarkedHalfSavedKeepsTheMark) {
  With_Stories(30, [&] {
    CURPACK.cur_hdr->state = PACK_BEING_SAVED;
    const Interception disk;
    ASSERT_EQ(Save_Pack(), 0);
    EXPECT_EQ(State_On_Disk(), PACK_BEING_SAVED);
    std::set<std::string> written;
    for (const Traced_Call& call : disk.Trace()) {
      if (call.call == Call::Write) written.insert(fs::path(call.path).filename());
    }
    EXPECT_THAT(written, ElementsAre("curperm.np", "fldbms.knt", "header.np", "np0"));
  });
}

// Whatever part of the Backup fails, Main has every part of the write: doing it again changes
// nothing there.
TEST_F(PackSave, GivesMainEveryPartBeforeTheBackupAny) {
  const struct {
    const char* file;
    int (*save)();
    int rc = -105;  // of a write on its own; a call whose work Main holds has succeeded
  } cases[]{
      {"np0", Quick_Save_Current_Pack, 0},
      {"curperm.np", [] { return Save_Curperm_Arrays(Save_Kind::Sole_Use); }},
      {"date.idx", [] { return Save_Date_Idx(Save_Kind::Sole_Use); }},
      {"lgdict.np", [] { return Save_Lgdict(Save_Kind::Sole_Use); }},
      {"cdict.np", [] { return Save_Cdict(Save_Kind::Sole_Use); }},
      {"srcbms.knt",
       [] {
         User_Knt[3][0] = {7, {1}};  // after the feeds' counts, which go first
         return Fwrite_Kntsbms();
       }},
      {"fldbms.knt",
       [] {
         Fold_Knt[200][0] = {7, {1}};  // in a later group than the first
         return Fwrite_Kntfbms(Copies::Both_Unlocked);
       }},
  };
  With_Stories(30, [&] {
    for (const auto& [file, save, rc] : cases) {
      SCOPED_TRACE(file);
      const fs::path main = site_.Main() / file;
      {
        const Interception disk({{Call::Write, std::string("backup/") + file}});
        EXPECT_EQ(save(), rc);
        EXPECT_TRUE(disk.Struck());
      }
      const std::string after_failure = File_Text(main);
      EXPECT_EQ(save(), 0);
      EXPECT_TRUE(File_Text(main) == after_failure);
    }
  });
}

// The Backup's file is opened once, and taken for the whole write.
TEST_F(PackSave, OfTheDictionaryHoldsTheBackupFileThroughout) {
  With_Stories(30, [&] {
    const Interception disk({{Call::Open, "backup/glob1.dic", 2}});
    EXPECT_EQ(Write_Glob_Dict(), 0);
    EXPECT_FALSE(disk.Struck());
    const std::string main = File_Text(site_.Main() / "glob1.dic");
    EXPECT_EQ(main[0], 0);
    EXPECT_TRUE(File_Text(site_.Backup() / "glob1.dic") == main);
  });
}

// Main's dictionary is written whatever becomes of the Backup's. The Backup, which lacks it, keeps
// its ring on the pack that reads the dictionary it has, and that pack marked as being saved.
TEST_F(PackSave, OfTheDictionaryThatTheBackupLacksLeavesItsRingWhereItWas) {
  With_Stories(30, [&] {
    const std::string dictionary = File_Text(site_.Backup() / "glob1.dic");
    const std::string ring = File_Text(site_.Backup() / "curperm.np").substr(0, 4);
    {
      const Interception disk({{Call::Open, "backup/glob1.dic"}});
      EXPECT_EQ(Rollover_Pack(), 0);
    }
    EXPECT_TRUE(File_Text(site_.Backup() / "glob1.dic") == dictionary);
    EXPECT_EQ(File_Text(site_.Backup() / "curperm.np").substr(0, 4), ring);
    EXPECT_EQ(Peek<u8>(site_.Backup() / "header.np", 0), PACK_BEING_SAVED);

    const Raw_Database main(site_.Main());
    EXPECT_EQ(main.Current(), 1);
    EXPECT_EQ(main.Dictionary().state, 0);
    EXPECT_EQ(main.Header(0).state, PACK_COMPLETE);
  });
}

// The story index goes first and mirrors; the subjects' index fails later, on Main. The save must
// not take the Backup's failure for the whole of it, and mark a pack complete that Main lacks.
TEST_F(PackSave, ThatFailsOnBothGivesMainsFailureAndKeepsTheMark) {
  With_Stories(30, [&] {
    const Interception disk({{Call::Write, "backup/np0"}, {Call::Write, "main/subj.idx"}});
    EXPECT_EQ(Save_Pack(), -5);
    EXPECT_EQ(State_On_Disk(), PACK_BEING_SAVED);
    Expect_All_At_Rest();
  });
}

// A save for sole use writes the Backup's tables too, over a pack that an earlier one left
// complete there. Once one of them fails, that pack is no longer complete on the Backup, and no
// later save for sole use marks it so, in this process or the next.
TEST_F(PackSave, ForSoleUseThatFailsOnTheBackupLeavesItsPackMarkedThere) {
  const auto expect_disowned = [&] {
    EXPECT_EQ(Peek<u8>(site_.Backup() / "header.np", 0), PACK_BEING_SAVED);
    EXPECT_EQ(Peek<u16>(site_.Backup() / "header.np", 0x0A), 0) << "stories claimed";
  };
  With_Stories(30, [&] {
    ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
    ASSERT_EQ(Peek<u8>(site_.Backup() / "header.np", 0), PACK_COMPLETE);
    Store_Stories(Generate_Stories(5));
    {
      const Interception disk({{Call::Write, "backup/subj.idx"}});
      EXPECT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
      EXPECT_TRUE(disk.Struck());
    }
    expect_disowned();
    EXPECT_EQ(State_On_Disk(), PACK_COMPLETE);
    ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
    expect_disowned();
  });
  With_Stories(5, [&] {
    ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
    expect_disowned();
    EXPECT_EQ(Peek<u16>(site_.Main() / "header.np", 0x0A), 40);
  });
}

TEST_F(PackSave, QuickReportsAFailureOfTheIndexOrOfTheTexts) {
  With_Stories(5, [] {
    for (const u32 nth : {3, 1}) {
      const Interception disk({{Call::Write, "main/np0", nth}});
      EXPECT_EQ(Quick_Save_Current_Pack(), -5);
    }
    EXPECT_EQ(Quick_Save_Current_Pack(), 0);
  });
}

TEST_F(PackSave, NewPackClearsItsOwnCountsAndLeavesViewsToBeComputed) {
  With_Stories(5, [] {
    constexpr BMS_SUM SOME{7, {1}};
    for (const auto& family : COUNT_FAMILIES) std::ranges::fill(family.tables.All(), SOME);
    const std::array<Stored_Object*, 4> objects{&Query_Slots[3], &Cview_Table.records[4],
                                                &Sview_Table.records[5], &Sview_Table.records[6]};
    for (Stored_Object* object : objects) {
      object->owner = object == objects.back() ? NONE : 1;
      std::ranges::fill(object->sums, SOME);
    }

    Start_New_Pack(1);
    for (const auto& [kind, tables] : COUNT_FAMILIES) {
      EXPECT_THAT(tables[kind.owners - 1], ElementsAre(SOME, BMS_SUM{0, {1}}, SOME));
    }
    const std::array<u16, 4> counts{0, NOT_COMPUTED, NOT_COMPUTED, SOME.count};
    for (size_t i = 0; i < objects.size(); ++i) {
      EXPECT_THAT(objects[i]->sums, ElementsAre(SOME, BMS_SUM{counts[i], {1}}, SOME));
    }
  });
}

}  // namespace
}  // namespace karvelon::test

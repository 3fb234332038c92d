#include <gmock/gmock.h>

#include <csignal>
#include <set>

#include "bitmaps/sync/sync_user_data.h"
#include "open/db_open.h"
#include "platform/shared_segments.h"
#include "rollover/pack_save.h"
#include "search/evaluate/eval_query.h"
#include "search/objects/object_bitmap.h"
#include "search/query/clauses.h"
#include "set_model.h"
#include "storage/status.h"
#include "storage/tables/users.h"
#include "support/checker/check.h"
#include "support/checker/raw_database.h"
#include "support/faults/faults.h"
#include "support/run.h"
#include "support/sandbox.h"

namespace karvelon::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr u16 PACKS = 3;
constexpr u16 CURRENT = 2;

Raw_Count Count_Of(const Members& stories) {
  Raw_Count count{.stories = static_cast<u16>(stories.size()), .blocks = {}};
  for (const u16 story : stories) {
    if (count.blocks.empty() || count.blocks.back() != story / 128)
      count.blocks.push_back(story / 128);
  }
  return count;
}

// A full ring, and a service whose live tables can be changed.
class Sync : public testing::Test {
 protected:
  Sync() {
    for (size_t pack = 0; pack < PACKS; ++pack) model_.packs.push_back(Pack_Of_Stories(pack));
    In_Own_Process([&] {
      Open_Database();
      for (size_t pack = 0; pack < PACKS; ++pack) {
        Store_All(model_.packs[pack]);
        pack == CURRENT ? Save_Database() : Roll_Over();
      }
    });
    Copy_Directory(site_.Main(), site_.Backup());
  }

  void Attach(const User_Maps& live) const {
    Make_Shared_Segments(sandbox_.Dir() / "shm", live);
    ASSERT_EQ(Attach_Bmf_Views(), 0);
    ASSERT_EQ(Attach_User_Bmf_Any(), 0);
  }

  // A slot or a profile that changes loses its stories. Those of the current pack stay live, but in
  // no feed.
  void Model_Change(User_Maps live, u16 current = CURRENT) {
    std::ranges::replace_if(
        live.owners, [](u16 owner) { return owner >= MAX_USERS; }, NONE);
    for (u16 pack = 0; pack < PACKS; ++pack) {
      for (Model_Story& story : model_.packs[pack]) {
        std::erase_if(story.profiles,
                      [&](u16 p) { return live.owners[p] != model_.maps.owners[p]; });
        if (live.feeds[story.slot] == model_.maps.feeds[story.slot]) continue;
        story.slot = NONE;
        story.live = pack == current;
      }
    }
    model_.maps = live;
  }

  void Expect_Files_Follow(const User_Maps& before, const Raw_Pack& raw) const {
    const u16 pack = raw.pack;
    SCOPED_TRACE(testing::Message() << raw.dir << ", pack " << pack);
    for (const u16 user : WATCHED_USERS) {
      if (before.rights[user] == model_.maps.rights[user]) continue;
      EXPECT_EQ(raw.Bitmap("user", user), model_.Readable(pack, user));
      EXPECT_EQ(raw.User_Count(user), Bms_Summary(model_.Readable(pack, user)));
      EXPECT_EQ(raw.Alert_Count(user), model_.Readable_Part(pack, user, model_.Alerts(pack, user)));
    }
    for (const auto [profile, former] : SAMPLE_PROFILES) {
      if (model_.maps.owners[profile] == former) continue;
      EXPECT_EQ(raw.Summary("prfbms.knt", profile), BMS_SUM{});
      EXPECT_EQ(raw.Bitmap("ualert", former), model_.Alerts(pack, former));
      EXPECT_EQ(raw.Alert_Count(former), Bms_Summary(model_.Alerts(pack, former)));
    }
    for (u16 slot = 0; slot < MAX_FEEDS; ++slot) {
      if (before.feeds[slot] == model_.maps.feeds[slot]) continue;
      EXPECT_EQ(raw.Summary("srcbms.knt", slot), BMS_SUM{});
    }
  }

  // An open that meets the fault fails with its code, after the line.
  void Expect_Open_Fails(const User_Maps& live, const Fault& fault, int rc,
                         const std::string& line) const {
    Put_File("DB.LOG", "");
    In_Own_Process([&] {
      Attach(live);
      const Interception disk({fault});
      EXPECT_EQ(Db_Open(false), -1);
      EXPECT_EQ(db_errno, rc);
    });
    EXPECT_THAT(File_Text("DB.LOG"), HasSubstr(line));
  }

  // Profile 10 passes to user 2, and the open that meets the fault fails. The next open catches up,
  // and what the profile finds then is kept.
  void Expect_Handover_Survives(const Fault& fault, int rc, const std::string& line) {
    User_Maps live = model_.maps;
    live.owners[10] = 2;
    Model_Change(live);
    Expect_Open_Fails(live, fault, rc, line);
    Expect_Kept_At_The_Next_Open(
        live, {.body = "Barley rose.\r\n", .feed = live.feeds[0], .profiles = {10}},
        {.slot = 0, .profiles = {10}});
  }

  // Read from outside. The counts are Main's alone: the Backup's count files are no pack's own.
  void Expect_Bitmaps_In_Line(const Raw_Database& db, u16 pack) const {
    SCOPED_TRACE(testing::Message() << db.Dir() << ", pack " << pack);
    for (const u16 user : WATCHED_USERS) {
      const Members readable = Members_Of(Stored_Form(model_.Readable(pack, user)));
      EXPECT_EQ(db.Bitmap(Owner::User, user, pack), readable) << "user " << user;
      if (db.Dir() == site_.Main()) {
        EXPECT_EQ(db.Count(Owner::User, user, pack), Count_Of(readable)) << "user " << user;
      }
    }
  }

  // Stores a story once the open has succeeded, and opens again.
  void Expect_Kept_At_The_Next_Open(const User_Maps& live, const Story& story, Model_Story kept) {
    model_.packs[CURRENT].push_back(kept);
    In_Own_Process([&] {
      Attach(live);
      Open_Database(Opening::Service);
      Store_Story(story);
      Save_Database();
    });
    In_Own_Process([&] {
      Attach(live);
      Open_Database(Opening::Service);
      Expect_Readers_Agree(model_);
    });
  }

  // Until a save for sole use, the Backup's current pack keeps the mark that the open gave it.
  std::vector<std::string> Backup_Findings(u16 current = CURRENT) const {
    std::vector<std::string> findings = Check(site_.Backup());
    std::erase(findings, "pack " + std::to_string(current) + ": it is marked as being saved");
    return findings;
  }

  const Sandbox sandbox_;
  const Installation site_{sandbox_.Dir(), {.packs = PACKS}};
  Set_Model model_;
};

struct Change {
  const char* name;
  void (*apply)(User_Maps&);
};
void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

constexpr std::array<Change, 7> CHANGES{{
    {"RightsGainedAndLost",
     [](User_Maps& live) {
       live.rights[1] = 0b000001;
       live.rights[9] = 0b101000;
       live.rights[200] = 0b111100;
     }},
    {"User0PartsFromItsEquals", [](User_Maps& live) { live.rights[0] = 0b11; }},
    {"FeedReplacedAndRightsChanged",
     [](User_Maps& live) {
       live.feeds[1] = 77;
       live.rights[2] = 0b1110;
     }},
    {"FeedsSwapped", [](User_Maps& live) { std::swap(live.feeds[0], live.feeds[4]); }},
    {"ProfilesMovedMadeAndDeleted",
     [](User_Maps& live) {
       live.owners[10] = 2;
       live.owners[500] = 9;
       live.owners[1023] = NONE;
     }},
    {"ImpossibleOwners",
     [](User_Maps& live) {
       live.owners[1] = MAX_USERS;
       live.owners[600] = 0xFFFE;
     }},
    {"Nothing", [](User_Maps&) {}},
}};

class SyncOf : public Sync, public testing::WithParamInterface<Change> {};
INSTANTIATE_TEST_SUITE_P(, SyncOf, testing::ValuesIn(CHANGES));

TEST_P(SyncOf, BringsEverythingInLineOnce) {
  const User_Maps before = model_.maps;
  User_Maps live = before;
  GetParam().apply(live);
  Model_Change(live);

  In_Own_Process([&] {
    Attach(live);
    Open_Database(Opening::Service);
    for (u16 pack = 0; pack < CURRENT; ++pack) {
      Expect_Files_Follow(before, {site_.Main(), pack, PACKS});
      Expect_Files_Follow(before, {site_.Backup(), pack, PACKS});
    }
    Expect_Readers_Agree(model_);
    for (u16 feed = 1; feed < FEED_CODES; ++feed) {
      const auto slot = std::ranges::find(live.feeds, feed) - live.feeds.begin();
      EXPECT_EQ(Feed_Slot_Map[feed], slot < MAX_FEEDS ? slot : NO_FEED_SLOT);
    }
    for (u16 profile = 0; profile < MAX_PROFILES; ++profile) {
      if (before.owners[profile] == model_.maps.owners[profile]) continue;
      const auto stamp = Peek<u32>(site_.Main() / "prfinfo.dat", profile * 4);
      const u32 now = Db_Time_To_Secs(Local_Time_Now());
      EXPECT_TRUE(model_.maps.owners[profile] == NONE ? stamp == NO_STAMP
                                                      : 0 < stamp && stamp <= now);
    }
    Save_Database();
  });
  EXPECT_THAT(File_Text("DB.LOG"), Not(HasSubstr("Warning")));

  // No live table is attached at this open, which must not be taken for empty tables.
  In_Own_Process([&] {
    Open_Database(Opening::Service);
    Attach(live);
    const Interception disk;
    EXPECT_EQ(Sync_User_Data(), 0);
    for (const Traced_Call& call : disk.Trace()) EXPECT_TRUE(call.Is_On("DB.LOG")) << call;
    Expect_Readers_Agree(model_);
  });
}

TEST_F(Sync, StoresANewFeedThatNobodyMayRead) {
  User_Maps live = model_.maps;
  live.rights.fill(1);
  Make_Map_Files(site_.Home(), live);
  live.feeds[31] = 77;
  In_Own_Process([&] {
    Attach(live);
    Open_Database(Opening::Service);
  });
  EXPECT_EQ(Peek<u8>("userdat.db", 31), 77);
}

// A failure of the Backup's costs Main nothing. One of Main's leaves the phase's map file as it
// was, and fails the open, so that the next one does the phase again.
TEST_F(Sync, LogsAFailedStepAndGoesOn) {
  const auto write_to = [](const char* file, u32 nth = 1) { return Fault{Call::Write, file, nth}; };
  const struct {
    Fault fault;
    const char* line;
    const char* kept = nullptr;  // by a failure of Main's
  } cases[] = {
      {write_to("main/src0.idx"), "Update_Feed() failed <rc=-5>", "userdat.db"},
      {{Call::Read, "main/src1.idx"}, "Update_Userbms(packid=1) failed <rc=-4>", "userdat.db"},
      {write_to("backup/user0.bms"), "Update_Userbms(packid=0) failed <rc=-105>"},
      {write_to("main/srcbms.knt", 2), "Fwrite_Kntsbms() Failed <rc=-5>", "userdat.db"},
      {{Call::Open, "backup/prfbms.knt"}, "Fwrite_Kntpbms() Failed <rc=-108>"},
      {write_to("main/alert0.np"), "Clear_Prfknt(10) Failed <rc=-5>", "userprf.db"},
      {write_to("main/ualert1.bms"), "GenAPrfBMS(user=1,packid=1) failed (rc=-5)", "userprf.db"},
      {write_to("main/prfbms.knt", 42), "Fwrite_Aprfknt(userid=1) Failed <rc=-5>", "userprf.db"},
      {write_to("backup/ualert1.bms"), "GenAPrfBMS(user=1,packid=1) failed (rc=-105)"},
  };
  User_Maps live = model_.maps;
  live.feeds[5] = 77;
  live.rights[2] = 1;
  live.owners[10] = NONE;
  for (const auto& step : cases) {
    SCOPED_TRACE(step.line);
    Make_Map_Files(site_.Home(), model_.maps);
    const std::string kept = step.kept != nullptr ? File_Text(step.kept) : "";
    Put_File("DB.LOG", "");
    In_Own_Process([&] {
      Open_Database(Opening::Service);
      Attach(live);
      const Interception disk({step.fault});
      EXPECT_EQ(Sync_User_Data(), step.kept != nullptr ? DB_FAILED : DB_OK);
      EXPECT_EQ(UserBMF, live.rights);
    });
    EXPECT_THAT(File_Text("DB.LOG"), HasSubstr(std::string("--Warning--  ") + step.line));
    if (step.kept != nullptr) {
      EXPECT_THAT(File_Text("DB.LOG"), HasSubstr(std::string(step.kept) +
                                                 " is left as it was, since Main missed a step"));
      EXPECT_EQ(File_Text(step.kept), kept);
    }
  }
}

// Every call in release. The sanitizers look for faults of another kind, and get the first call on
// each file and every eighth of the rest.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t STRIDE = 8;
#else
constexpr size_t STRIDE = 1;
#endif

// Rights are taken away, a feed is replaced and a profile moves, while the Backup fails each of its
// calls in turn. Main is brought in line all the same, and the map files with it, so the next open
// has nothing to do. The Backup keeps no pack as complete whose bitmaps it missed.
TEST_F(Sync, TakesRightsAwayOnMainWhateverTheBackupDoes) {
  const User_Maps before = model_.maps;
  User_Maps live = before;
  live.rights[1] = 0b000001;
  live.rights[2] = 0b000010;
  live.rights[9] = 0b101000;
  live.rights[200] = 0;
  live.feeds[1] = 77;
  live.owners[10] = 2;
  Model_Change(live);

  // The map files that leave the next open nothing to do.
  const fs::path kept = sandbox_ / "kept";
  Copy_Directory(site_.Main(), kept / "main");
  Copy_Directory(site_.Backup(), kept / "backup");
  Make_Map_Files(kept, live);
  const auto synchronise = [&](const Fault_Plan& disk) {
    Make_Map_Files(site_.Home(), before);
    Copy_Directory(kept / "main", site_.Main());
    Copy_Directory(kept / "backup", site_.Backup());
    In_Own_Process([&] {
      Open_Database(Opening::Service);
      Attach(live);
      Put_File(kept / "calls", std::to_string(disk.Calls()));
      EXPECT_EQ(Sync_User_Data(), 0);
    });
  };

  std::vector<Fault> faults;
  {
    const Interception disk;
    synchronise(disk);
    const Call_Trace trace = disk.Trace();
    std::set<std::string> files;
    size_t seen = 0;
    for (size_t call = std::stoul(File_Text(kept / "calls")); call < trace.size(); ++call) {
      if (!trace[call].path.starts_with(site_.Backup().string() + '/')) continue;
      if (files.insert(trace[call].path).second || seen++ % STRIDE == 0) {
        faults.push_back(Fault_At(trace, call));
      }
    }
  }
  ASSERT_GT(faults.size(), 20);

  for (const Fault& fault : faults) {
    SCOPED_TRACE(testing::Message() << "failing call " << fault.nth << " on " << fault.file);
    {
      const Interception disk({fault});
      synchronise(disk);
      ASSERT_TRUE(disk.Struck());
    }
    // User 1 was the profile's owner.
    const auto expect_in_line = [&](const Raw_Database& db, u16 pack) {
      Expect_Bitmaps_In_Line(db, pack);
      EXPECT_EQ(db.Bitmap(Owner::User_Alerts, 1, pack),
                Members_Of(Stored_Form(model_.Alerts(pack, 1))))
          << db.Dir() << ", pack " << pack;
    };
    const Raw_Database backup(site_.Backup());
    for (u16 pack = 0; pack < CURRENT; ++pack) {
      expect_in_line(Raw_Database(site_.Main()), pack);
      if (backup.Header(pack).Holds_Stories()) expect_in_line(backup, pack);
    }
    for (const char* map_file : {"userdat.db", "userprf.db"}) {
      EXPECT_EQ(File_Text(site_.Home() / map_file), File_Text(kept / map_file)) << map_file;
    }
    if (HasFailure()) return;  // the next child process would take this failure for its own
  }
}

// The open fails while Main lacks a pack's new bitmaps, and keeps the former rights in the map
// file. The next open takes the rights away in that pack too.
TEST_F(Sync, FailsTheOpenWhileMainLacksAPacksBitmapsAndMendsThemAtTheNext) {
  User_Maps live = model_.maps;
  live.rights[1] = 0b000001;
  live.rights[200] = 0;
  Model_Change(live);
  Expect_Open_Fails(live, {Call::Read, "main/src1.idx"}, -4,
                    "--ERROR--  userdat.db is left as it was, since Main missed a step");
  In_Own_Process([&] {
    Attach(live);
    Open_Database(Opening::Service);
  });
  for (u16 pack = 0; pack < CURRENT; ++pack)
    Expect_Bitmaps_In_Line(Raw_Database(site_.Main()), pack);
}

// Otherwise the next open would clear the slot again, with what was stored in it meanwhile.
TEST_F(Sync, FailsTheOpenWithoutTheFeedMapAndKeepsWhatTheNewFeedBrings) {
  User_Maps live = model_.maps;
  live.feeds[5] = 77;
  Model_Change(live);
  const Fault faults[] = {{Call::Sync, "main/user1.bms"}, {Call::Write, "userdat2.db"}};
  for (const Fault& fault : faults) {
    Expect_Open_Fails(live, fault, -5, "--Warning--  Fwrite_UserFeed() Failed <rc=-5>");
  }

  Expect_Kept_At_The_Next_Open(live, {.body = "Wheat fell.\r\n", .feed = 77},
                               {.slot = 5, .profiles = {}});
}

TEST_F(Sync, FailsTheOpenWithoutTheProfileMapAndKeepsTheNewOwnersAlerts) {
  Expect_Handover_Survives({Call::Open, "userprf2.db"}, -8,
                           "--Warning--  Fwrite_UserPrf() Failed <rc=-8>");
}

TEST_F(Sync, FailsTheOpenWithoutTheStampsAndCatchesUpAtTheNext) {
  Expect_Handover_Survives({Call::Write, "main/prfinfo.dat"}, -5,
                           "--ERROR--  Fwrite_Prfinfo() failed <rc=-5>");
}

// However the open ends, the feed map file names no change that a disk lacks. Main has every write
// of the phase on its disk before the file is written, and the Backup each header and users'
// bitmap: its count files are rewritten at every save.
TEST_F(Sync, HasWhatAFeedChangeBringsOnBothDisksBeforeTheMapFile) {
  User_Maps live = model_.maps;
  live.feeds[1] = 77;
  live.rights[200] = 0b010000;
  const Interception disk;
  In_Own_Process([&] {
    Open_Database(Opening::Service);
    Attach(live);
    Put_File(sandbox_ / "calls", std::to_string(disk.Calls()));
    EXPECT_EQ(Sync_User_Data(), 0);
  });
  const Call_Trace trace = disk.Trace();
  const auto start = trace.begin() + std::stol(File_Text(sandbox_ / "calls"));
  const auto map_file = std::find_if(
      start, trace.end(), [](const Traced_Call& call) { return call.Is_On("userdat2.db"); });
  ASSERT_NE(map_file, trace.end());

  const auto in = [](const Traced_Call& call, const fs::path& dir) {
    return call.path.starts_with(dir.string() + '/');
  };
  size_t writes = 0;
  for (auto write = start; write != map_file; ++write) {
    if (write->call != Call::Write) continue;
    const bool kept_by_the_backup =
        write->Is_On("header.np") || write->Is_On("user0.bms") || write->Is_On("user1.bms");
    if (!in(*write, site_.Main()) && !(in(*write, site_.Backup()) && kept_by_the_backup)) continue;
    ++writes;
    EXPECT_TRUE(std::any_of(write + 1, map_file, [&](const Traced_Call& call) {
      return call.call == Call::Sync && call.path == write->path;
    })) << *write;
  }
  EXPECT_GT(writes, 10);
}

// A kill leaves the feed map file as it was, and the next open does what the change brings again,
// though it may find it done in part: Main's live stories narrowed, but not yet the Backup's, and
// the users' counts not yet stored.
TEST_F(Sync, RepeatsAfterAKillWhatTheKilledOpenLeftUndone) {
  const User_Maps before = model_.maps;
  User_Maps live = before;
  live.feeds[1] = 77;
  Model_Change(live);
  const Fault kills[] = {{Call::Write, "backup/header.np", 2, Effect::Signal},
                         {Call::Write, "main/srcbms.knt", 2, Effect::Signal}};
  const fs::path kept = sandbox_ / "kept";
  Copy_Directory(site_.Main(), kept / "main");
  Copy_Directory(site_.Backup(), kept / "backup");
  for (const Fault& kill : kills) {
    SCOPED_TRACE(kill.file);
    Make_Map_Files(site_.Home(), before);
    Copy_Directory(kept / "main", site_.Main());
    Copy_Directory(kept / "backup", site_.Backup());
    EXPECT_EQ(Exit_Status_Of([&] {
                Attach(live);
                const Interception disk({kill});
                Open_Database(Opening::Service);
              }),
              128 + SIGKILL);
    In_Own_Process([&] {
      Attach(live);
      Open_Database(Opening::Service);
      Expect_Readers_Agree(model_);
    });
    const Raw_Database main(site_.Main());
    for (u16 pack = 0; pack < CURRENT; ++pack) {
      const Members live_stories = main.Header(pack).live;
      for (const u16 user : WATCHED_USERS) {
        Members live_bits;
        std::ranges::set_intersection(main.Bitmap(Owner::User, user, pack), live_stories,
                                      std::back_inserter(live_bits));
        EXPECT_EQ(main.Count(Owner::User, user, pack), Count_Of(live_bits))
            << "pack " << pack << ", user " << user;
      }
    }
    EXPECT_THAT(Backup_Findings(), IsEmpty());
  }
}

// The current pack keeps the replaced feed's stories, live and in no feed. A full save cut short
// behind the synchronisation has the next open store them again so, and the stories behind them.
TEST_F(Sync, KeepsTheFormerFeedsStoriesWhenASaveCutShortIsFinished) {
  User_Maps live = model_.maps;
  live.feeds[1] = 77;
  Model_Change(live);
  const size_t stored = Raw_Database(site_.Main()).Stories(CURRENT).size();
  EXPECT_EQ(Exit_Status_Of([&] {
              Attach(live);
              Open_Database(Opening::Service);
              const Interception disk({{Call::Write, "main/time.idx", 1, Effect::Signal}});
              Save_Database();
            }),
            128 + SIGKILL);
  ASSERT_FALSE(Raw_Database(site_.Main()).Header(CURRENT).Holds_Stories());
  In_Own_Process([&] {
    Attach(live);
    Open_Database(Opening::Service);
    Expect_Readers_Agree(model_);
    ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), DB_OK);
  });
  EXPECT_THAT(File_Text("DB.LOG"), Not(HasSubstr("lost in an interrupted save")));
  for (const fs::path& copy : {site_.Main(), site_.Backup()}) {
    EXPECT_EQ(Raw_Database(copy).Stories(CURRENT).size(), stored) << copy;
    EXPECT_THAT(Check(copy), IsEmpty()) << copy;
  }

  // On through a roll-over and the save for sole use, into a clean-up, which deletes them.
  In_Own_Process([&] {
    Attach(live);
    Open_Database(Opening::Service);
    Roll_Over();
    ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), DB_OK);
  });
  EXPECT_EQ(Raw_Database(site_.Backup()).Stories(CURRENT).size(), stored);
  Put_Status(site_.Main(), Whole_Ring_Request(site_.Main()));
  const Run_Result run = Run_Program(TRIMMOX);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.output, HasSubstr("Stories Lost = 0\n"));
  for (const fs::path& copy : {site_.Main(), site_.Backup()}) {
    EXPECT_THAT(Check(copy), IsEmpty()) << copy;
  }
}

// How the process that synchronised ends.
enum class Ending : u8 { Kill, Stop_With_An_Empty_Pack, Full_Save };
void PrintTo(Ending ending, std::ostream* out) {
  constexpr std::array NAMES{"Kill", "StopWithAnEmptyPack", "FullSave"};
  *out << NAMES[static_cast<size_t>(ending)];
}

// Slot 1 gets another feed, which the users 0 to 3 may read, and user 200 reads slot 4 in place of
// slot 5. What the synchronisation hides stays hidden, however its process ends, and the checker
// accepts both copies after each step that follows.
class SyncEndedBy : public Sync, public testing::WithParamInterface<Ending> {
 protected:
  SyncEndedBy() {
    if (GetParam() != Ending::Stop_With_An_Empty_Pack) return;
    In_Own_Process([&] {
      Open_Database(Opening::Service);
      Roll_Over();
      Save_Database();
    });
    Enter_Pack(0);
  }

  void Enter_Pack(u16 pack) {
    model_.packs[pack].clear();
    current_ = pack;
  }

  // The model also holds after the open that follows.
  void Expect_Read_Paths_Agree() const {
    Expect_Readers_Agree(model_);
    QUERY wheat;
    ASSERT_EQ(Compile_Query("KEY=(WHEAT)", 0, wheat), DB_OK);
    STORY_BMS bms;
    for (u16 pack = 0; pack < PACKS; ++pack) {
      SCOPED_TRACE(testing::Message() << "pack " << pack);
      for (const u16 user : WATCHED_USERS) {
        EXPECT_EQ(Get_Object_Bitmap(READABLE_STORIES, pack, user, bms), DB_OK);
        EXPECT_EQ(bms, model_.Readable(pack, user)) << "user " << user;
        EXPECT_EQ(Get_Object_Bitmap(ALL_ALERTS, pack, user, bms), DB_OK);
        STORY_BMS alerts = model_.Alerts(pack, user);
        Bms_And(alerts, model_.Readable(pack, user));
        EXPECT_EQ(bms, alerts) << "user " << user;
      }
      bms.fill(0xFF);
      std::ignore = Eval_Query(pack, wheat, bms);
      Bms_And_Not(bms, model_.Live_Where(pack, [](auto&) { return true; }));
      EXPECT_EQ(bms, STORY_BMS{});
    }
  }

  void Expect_Both_Accepted(const char* stage, bool saved_for_sole_use = false) const {
    EXPECT_THAT(Check(site_.Main()), IsEmpty()) << stage;
    EXPECT_THAT(saved_for_sole_use ? Check(site_.Backup()) : Backup_Findings(current_), IsEmpty())
        << "the Backup, " << stage;
  }

  void Reopen_And_Expect_Agreement(const User_Maps& live) const {
    In_Own_Process([&] {
      Attach(live);
      Open_Database(Opening::Service);
      Expect_Read_Paths_Agree();
      Save_Database();
    });
    Expect_Both_Accepted("after a reopen");
  }

  u16 current_ = CURRENT;
};

INSTANTIATE_TEST_SUITE_P(, SyncEndedBy,
                         testing::Values(Ending::Kill, Ending::Stop_With_An_Empty_Pack,
                                         Ending::Full_Save));

TEST_P(SyncEndedBy, KeepsTheReplacedFeedHiddenThroughEveryStepAfter) {
  User_Maps live = model_.maps;
  live.feeds[1] = 77;
  live.rights[200] = 0b010000;
  Model_Change(live, current_);

  const bool killed = GetParam() == Ending::Kill;
  const int status = Exit_Status_Of([&] {
    Attach(live);
    Open_Database(Opening::Service);
    Expect_Read_Paths_Agree();
    if (killed) ::raise(SIGKILL);
    Save_Database();
  });
  EXPECT_EQ(status, killed ? 128 + SIGKILL : 0);
  Expect_Both_Accepted("after the synchronisation");
  Reopen_And_Expect_Agreement(live);

  const u16 next = (current_ + 1) % PACKS;
  model_.packs[current_].push_back({.slot = 1, .profiles = {}});
  Enter_Pack(next);
  In_Own_Process([&] {
    Attach(live);
    Open_Database(Opening::Service);
    Store_Story({.body = "Wheat fell.\r\n", .feed = 77});
    Roll_Over();
    Save_Database();
    ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), DB_OK);
    Expect_Read_Paths_Agree();
  });
  Expect_Both_Accepted("after a roll-over", true);
  Reopen_And_Expect_Agreement(live);

  // The clean-up deletes the replaced feed's stories, and numbers the others afresh: from here on
  // each user's stories are judged by their feeds.
  Put_Status(site_.Main(), Whole_Ring_Request(site_.Main()));
  EXPECT_EQ(Run_Program(TRIMMOX).status, 1);
  Expect_Both_Accepted("after a clean-up", true);
  In_Own_Process([&] {
    Attach(live);
    Open_Database(Opening::Service);
    const Raw_Database main(site_.Main());
    STORY_BMS bms;
    size_t shown = 0;
    for (u16 pack = 0; pack < PACKS; ++pack) {
      const std::vector<Raw_Story> stories = main.Stories(pack);
      for (const u16 user : WATCHED_USERS) {
        STORY_BMS readable{};
        for (const Raw_Story& story : stories) {
          const auto slot = std::ranges::find(live.feeds, story.feed) - live.feeds.begin();
          const bool may_read = slot < MAX_FEEDS && (live.rights[user] >> slot & 1) != 0;
          Bms_Assign(readable, story.id.story, story.live && may_read);
        }
        EXPECT_EQ(Get_User_Bms(pack, user, bms), DB_OK);
        EXPECT_EQ(bms, readable) << "pack " << pack << ", user " << user;
        shown += Bms_Count(bms);
      }
    }
    EXPECT_GT(shown, 0);
  });
}

}  // namespace
}  // namespace karvelon::test

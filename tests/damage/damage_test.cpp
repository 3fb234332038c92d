// Damaged inputs: whatever a file holds, each program refuses it or does its work.
//
// KARVELON_DAMAGE="<rounds> <seed>" makes each case a longer or a different run. A round depends on
// nothing but its own seed, so "1 <seed>" repeats one that failed.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "cleanup/driver.h"
#include "copy/failure.h"
#include "damage/mutation.h"
#include "damage/service_day.h"
#include "format/layout.h"
#include "ingest/process_story.h"
#include "ingest/story_state.h"
#include "support/checker/check.h"
#include "support/checker/raw_database.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

using ::testing::AnyOf;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr u16 PACKS = 4;
constexpr u32 PER_PACK = 30;
constexpr size_t STORED = (PACKS + 1) * PER_PACK;  // the ring has wrapped
constexpr int SERVED = 0;
constexpr int REFUSED = 2;

// A day has few stories, so that the clean-up runs out of days for a pack and rolls over.
std::vector<Story> Sample_Stories() {
  std::vector<Story> stories =
      Generate_Stories(STORED + 12, {.per_pack = PER_PACK, .takes = 12, .links = 15});
  for (size_t i = 0; i < stories.size(); ++i) {
    stories[i].time.day = 1 + i / 6;
    stories[i].date = 0;
  }
  return stories;
}

class Damage : public ::testing::Test {
 protected:
  Damage() {
    Put_File("skipnum.hdl", "?RESULTS\r\nTABLE\r\n");
    Put_File("skiptext.hdl", "**DIARY\r\n");
    Put_File("skiptxtc.hdl", "*SUMMARY\r\n");
    Put_File("skipnum.sbj", "ERNS\r\nOIL\r\n");
    fs::create_directory("more");
    Put_File(site.Main() / "data.dir", box / "more" + "\r\n");
    Fill(site, std::span(stories).first(STORED));
    fs::remove(site.Backup() / "data.dir");
    Copy_Directory(box.Dir(), sound);
    for (const char* dir : {"main", "backup"}) Copy_Directory(dir, sound / dir);
    request = Whole_Ring_Request(site.Main());
  }

  // The sound installation, with a request for the whole ring or for its newer half.
  void Restore(bool whole_ring, u16 phase) const {
    for (const auto& entry : fs::directory_iterator(box.Dir())) {
      if (entry.is_regular_file()) fs::remove(entry);
    }
    for (const auto& entry : fs::directory_iterator(sound)) {
      const fs::path name = entry.path().filename();
      if (entry.is_directory()) {
        Copy_Directory(entry, name);
      } else if (name.extension() == ".bms" || name == "query.dat") {
        Put_File(name, "");  // only their room matters
        fs::resize_file(name, entry.file_size());
      } else {
        fs::copy_file(entry, name);
      }
    }
    Status_Record status = request;
    status.phase = phase;
    if (!whole_ring) {
      status.first_pack = status.restart_pack = (status.last_pack + PACKS - 1) % PACKS;
    }
    Put_Status(site.Main(), status);
  }

  // Tracing the calls of a program spares it the syncs.
  static Run_Result Clean_Up() { return Run_Program(TRIMMOX, {.trace = true}); }

  Run_Result Copy() const {
    fs::create_directory("copy");
    return Run_Program(TWINNEX, {.args = {site.Main(), box / "copy"}, .trace = true});
  }

  int Serve() const {
    return Exit_Status_Of([&] {
      ::alarm(120);
      std::ignore = std::freopen("/dev/null", "w", stdout);
      const Interception no_syncs;
      Index_Numbers_On = New_Subject_Coding = true;
      ::_exit(Serve_A_Day(std::span(stories).subspan(STORED)) ? SERVED : REFUSED);
    });
  }

  // Damages one of the targets in the given directories alike, and lets everybody loose on it.
  void Play_Round(u32 seed, std::span<const Target> targets,
                  const std::vector<fs::path>& dirs) const {
    Dice dice(seed);
    const Target& target = dice.Any(targets);
    const bool is_status = target.file.ends_with("CLSTATUS.DAT");
    const bool whole_ring = dice.Percent(50);
    const u16 phase = is_status || dice.Percent(20) ? dice.Below(3) : 0;
    Restore(whole_ring, phase);

    const std::vector<Mutation> mutations = Make_Mutations(dice, dirs.front(), target);
    std::string round = Format("seed %u, phase %u, %s", seed, phase, target.file.c_str());
    for (const Mutation& mutation : mutations) round += mutation.Description();
    SCOPED_TRACE(round);
    const auto damage = [&] {
      for (const fs::path& dir : dirs) {
        for (const Mutation& mutation : mutations) mutation.Apply(dir / target.file);
      }
    };
    damage();

    const bool in_main = dirs.front() != site.Backup() && !is_status;
    if (in_main && Is_Read_By_Twinnex(target)) {
      const Run_Result copy = Copy();
      EXPECT_THAT(copy.status, AnyOf(0, static_cast<u8>(COPY_FAILED))) << copy.output;
      EXPECT_THAT(copy.output, ContainsRegex(copy.status == 0 ? "Started" : "ERROR|Failed"));
    }
    const Run_Result cleanup = Clean_Up();
    EXPECT_THAT(cleanup.status,
                AnyOf(static_cast<u8>(TRIMMOX_DONE), static_cast<u8>(TRIMMOX_UNFINISHED)))
        << cleanup.output;
    EXPECT_THAT(cleanup.output, ContainsRegex("ERROR|Cleanup Finished"));

    // The service must meet damage to Main before a clean-up has replaced it.
    if (in_main) {
      Restore(whole_ring, phase);
      damage();
    }
    if (const int status = Serve(); status != SERVED && status != REFUSED) {
      // The one refusal that ends the process.
      EXPECT_EQ(status, static_cast<u8>(DB_FAILED));
      EXPECT_THAT(File_Text("DB.LOG"), HasSubstr("Inconsistency in Convert_Name"));
    }
  }

  void Play(std::span<const Target> targets, const std::vector<fs::path>& dirs) const {
    u32 rounds = 5;
    u32 seed = 1;
    if (const char* run = std::getenv("KARVELON_DAMAGE")) std::istringstream(run) >> rounds >> seed;
    for (u32 round = 0; round < rounds; ++round) Play_Round(seed + round, targets, dirs);
  }

  // All the rest it copies unseen.
  static bool Is_Read_By_Twinnex(const Target& target) {
    const bool has_header = target.file == "curperm.np" || target.file.starts_with("glob");
    return (has_header && target.offset == 0) || target.file == "config.np" ||
           target.file.ends_with("data.dir");
  }

  const Sandbox box;
  // The dictionary is so small that closed packs keep words and symbols of their own.
  const Installation site{box.Dir(), {.packs = PACKS, .max_gwords = 300, .max_syms = 40}};
  const fs::path sound = box / "sound";
  const std::vector<Story> stories = Sample_Stories();
  Status_Record request;
};

// Otherwise the other cases would pass by being refused at the door.
TEST_F(Damage, NoneLetsEverybodyFinish) {
  Restore(true, 0);
  EXPECT_EQ(Copy().status, 0);
  EXPECT_THAT(Clean_Up().output, HasSubstr("ProcessStory Finished"));
  EXPECT_NE(Raw_Database(site.Main()).Current(), request.first_pack) << "no roll-over";
  EXPECT_THAT(Check(site.Main()), IsEmpty());
  Restore(true, 0);
  EXPECT_EQ(Serve(), SERVED);
}

TEST_F(Damage, ToMain) { Play(Database_Targets(site.Main()), {site.Main()}); }

TEST_F(Damage, ToTheBackup) { Play(Database_Targets(site.Main()), {site.Backup()}); }

TEST_F(Damage, ToBothDatabases) {
  Play(Database_Targets(site.Main()), {site.Main(), site.Backup()});
}

TEST_F(Damage, ToTheOtherFiles) {
  std::vector<Target> targets(3, {"main/CLSTATUS.DAT", 0, sizeof(Status_Record)});
  for (const char* file :
       {"KARVELON.INI", "main/data.dir", "config.np", "core.dic", "SUBJX000.LST", "skipnum.hdl",
        "skiptext.hdl", "skiptxtc.hdl", "skipnum.sbj", "userdat.db", "userprf.db"}) {
    const size_t size = fs::file_size(file);
    targets.push_back({file, 0, size});
    if (constexpr size_t HEAD = 80; size > 2 * HEAD) targets.push_back({file, 0, HEAD});
  }
  Play(targets, {box.Dir()});
}

}  // namespace
}  // namespace karvelon::test

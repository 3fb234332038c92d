// Whatever a kill cuts short, only trimmox finishes a clean-up that has begun: the service's open
// and the copy program change neither database while the status file says so, and trimmox, started
// after them, still ends with exactly the old stories or exactly the new ones in both databases.
#include <functional>
#include <stdexcept>

#include "cleanup/site.h"
#include "rollover/pack_save.h"
#include "storage/save_kind.h"
#include "support/stories/generator.h"

namespace karvelon::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

constexpr size_t STORED = 150;
constexpr u32 PER_PACK = 50;

// Three packs of a ring of four, with temporary stories and profile hits for the clean-up to
// delete.
std::vector<Story> Three_Packs() { return Generate_Stories(STORED, {.per_pack = PER_PACK}); }

// The stories that come in after them, all into the current pack.
std::vector<Story> Later_Stories() {
  std::vector<Story> later = Generate_Stories(STORED + 20, {.per_pack = PER_PACK});
  later.erase(later.begin(), later.begin() + STORED);
  for (Story& story : later) story.starts_pack = false;
  return later;
}

// Where a kill strikes a clean-up of the whole ring, and the phase that it leaves on disk.
struct Kill_Point {
  const char* name;
  u16 phase;
  size_t (*index)(const Call_Trace& trace);  // into the trace of a run that is never killed
};

bool Is_Status_Write(const Traced_Call& call) {
  return call.call == Call::Write && call.Is_On("CLSTATUS.DAT");
}

size_t Status_Write(const Call_Trace& trace, int nth_from_end) {
  std::vector<size_t> writes;
  for (size_t index = 0; index < trace.size(); ++index) {
    if (Is_Status_Write(trace[index])) writes.push_back(index);
  }
  return nth_from_end < 0 ? writes.front() : writes.at(writes.size() - 1 - nth_from_end);
}

// The writes to one database between two calls of the trace.
std::vector<size_t> Writes_On(const Call_Trace& trace, const char* dir, size_t from, size_t to) {
  std::vector<size_t> writes;
  for (size_t index = from + 1; index < to; ++index) {
    const Traced_Call& call = trace[index];
    if (call.call == Call::Write && fs::path(call.path).parent_path().filename() == dir) {
      writes.push_back(index);
    }
  }
  return writes;
}

size_t Final_Removal(const Call_Trace& trace) {
  for (size_t index = trace.size(); index-- > 0;) {
    if (trace[index].call == Call::Remove && trace[index].Is_On("CLSTATUS.DAT")) return index;
  }
  throw std::logic_error("the run removed no status file");
}

const std::array<Kill_Point, 7> Kill_Points{{
    {"before the run begins", 0, [](const Call_Trace& trace) { return Status_Write(trace, -1); }},
    {"as the range is emptied", 1,
     [](const Call_Trace& trace) {
       return Writes_On(trace, "main", Status_Write(trace, -1), trace.size()).front();
     }},
    {"in the story loop", 1,
     [](const Call_Trace& trace) {
       const auto writes =
           Writes_On(trace, "main", Status_Write(trace, -1), Status_Write(trace, 0));
       return writes[writes.size() / 2];
     }},
    {"as the last stories are vouched for", 1,
     [](const Call_Trace& trace) { return Status_Write(trace, 0); }},
    {"as the final copy begins", 2,
     [](const Call_Trace& trace) {
       return Writes_On(trace, "backup", Status_Write(trace, 0), trace.size()).front();
     }},
    {"in the final copy", 2,
     [](const Call_Trace& trace) {
       const auto writes = Writes_On(trace, "backup", Status_Write(trace, 0), trace.size());
       return writes[writes.size() / 2];
     }},
    {"as the request is removed", 2, Final_Removal},
}};

class Handover : public testing::Test {
 protected:
  void SetUp() override {
    site.Remember("old");
    old_stories = site.Stories();
    Put_Status(site.Main(), site.request);
    trace = site.Start().trace;
    new_stories = site.Stories();
    ASSERT_NE(new_stories, old_stories) << "the clean-up deletes nothing";
  }

  // Leaves the databases as a kill at the point left them.
  void Kill_At(const Kill_Point& point) const {
    site.Return_To("old");
    Put_Status(site.Main(), site.request);
    const size_t index = point.index(trace);
    const Effect effect = trace[index].size > 512 ? Effect::Tear : Effect::Signal;
    ASSERT_TRUE(site.Start({.faults = {Fault_At(trace, index, effect)}}).struck);
    const std::optional<Status_Record> left = Status_In(site.Main());
    ASSERT_TRUE(left);
    ASSERT_EQ(left->phase, point.phase);
    site.Remember("killed");
  }

  // Starts trimmox again, and reads both databases from outside.
  void Expect_Finished_As(const std::vector<Raw_Story>& stories) const {
    const Run_Result run = site.Start();
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_FALSE(Status_In(site.Main()));
    for (const fs::path& db : {site.Main(), site.Backup()}) {
      SCOPED_TRACE(db);
      EXPECT_TRUE(Raw_Database(db).Stories() == stories);
      EXPECT_THAT(Check(db), IsEmpty());
    }
  }

  const std::vector<Raw_Story>& Expected_After(const Kill_Point& point) const {
    return point.phase == 1 ? old_stories : new_stories;
  }

  const Site site{Three_Packs(), {.packs = 4}};
  std::vector<Raw_Story> old_stories;
  std::vector<Raw_Story> new_stories;
  Call_Trace trace;
};

// The service's day: the open, perhaps some stories, and the saves with which it ends.
void Run_Service(bool storing, bool refused) {
  try {
    Open_Database(Opening::Service);
  } catch (const std::runtime_error& failure) {
    EXPECT_TRUE(refused) << failure.what();
    EXPECT_THAT(failure.what(), HasSubstr("with -11"));
    return;
  }
  EXPECT_FALSE(refused) << "the service opened a database in the middle of a clean-up";
  if (storing) Store_Stories(Later_Stories());
  Save_Database();
  EXPECT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
}

TEST_F(Handover, TheServiceOpensNothingThatAClean_UpHasBegun) {
  for (const Kill_Point& point : Kill_Points) {
    // Where the open goes on, stories stored would be there for trimmox to keep: that is no
    // handover.
    for (const bool storing : {false, point.phase != 0}) {
      SCOPED_TRACE(testing::Message() << point.name << (storing ? ", storing" : ""));
      Kill_At(point);
      In_Own_Process([&] { Run_Service(storing, point.phase != 0); });
      if (point.phase != 0) {
        EXPECT_THAT(site.Changes_Since("killed"), IsEmpty());
      }
      Expect_Finished_As(Expected_After(point));
    }
  }
}

TEST_F(Handover, TwinnexCopiesNothingThatAClean_UpHasBegun) {
  for (const Kill_Point& point : Kill_Points) {
    if (point.phase == 0) continue;
    for (const bool onto_main : {false, true}) {
      SCOPED_TRACE(testing::Message() << point.name << (onto_main ? ", onto Main" : ""));
      Kill_At(point);
      const std::string main = site.Main();
      const std::string backup = site.Backup();
      const Run_Result copy =
          Run_Program(TWINNEX, {.args = onto_main ? Lines{backup, main} : Lines{main, backup}});
      EXPECT_EQ(copy.status, 255);
      EXPECT_THAT(copy.output, HasSubstr(main + "/CLSTATUS.DAT" +
                                         " says that a clean-up is under way, run trimmox first\n"
                                         "  ERROR(-11): TWINNEX Failed!\n"));
      EXPECT_THAT(site.Changes_Since("killed"), IsEmpty());
      Expect_Finished_As(Expected_After(point));
    }
  }
}

// What the service's open did in the middle of a clean-up before it refused, and what a copy or a
// mirror could leave. The Backup is then no longer what the start found, and it is the one whole
// copy: the repair must not put it over Main, nor do anything else.
TEST(Recovery, NeverCopiesFromABackupThatLacksAPack) {
  struct Case {
    const char* name;
    std::function<void(const Site&)> spoil;
    const char* line;
  };
  const auto poke = [](u16 pack, size_t offset, auto value) {
    return [=](const Site& site) { site.Poke_Backup(Header_Slot(pack), offset, value); };
  };
  const auto disown = [](u16 pack) {
    return [=](const Site& site) {
      site.Poke_Backup(Header_Slot(pack), offsetof(PACK_HDR, state), PACK_BEING_SAVED);
      site.Poke_Backup(Header_Slot(pack), offsetof(PACK_HDR, stor), u16{0});
    };
  };
  const std::vector<Case> cases{
      {"disowned", disown(1), "the Backup lacks pack 1, which the recovery would copy over Main"},
      {"disowned live pack", disown(2),
       "the Backup lacks pack 2, which the recovery would copy over Main"},
      {"marked", poke(1, offsetof(PACK_HDR, state), PACK_BEING_SAVED),
       "the Backup lacks pack 1, which the recovery would copy over Main"},
      {"behind, outside the range", poke(0, offsetof(PACK_HDR, stor), u16{1}),
       "the Backup lacks stories of pack 0"},
      {"short", [](const Site& site) { fs::resize_file(site.Backup() / "np1", 8888321); },
       "is too short"},
  };
  Site site(Three_Packs(), {.packs = 4});
  site.Request_From(1);
  site.Remember("old");
  for (const auto& [name, spoil, line] : cases) {
    SCOPED_TRACE(name);
    site.Return_To("old");
    ASSERT_TRUE(site.Run({.faults = {{Call::Write, "main/np1", 3, Effect::Signal}}}).struck);
    ASSERT_EQ(Status_In(site.Main())->phase, 1);
    spoil(site);
    site.Remember("spoilt");

    // As after a failed copy: neither database is whole, and the repair stays due.
    const Run_Result run = site.Start();
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(site.Log(), testing::ElementsAre(RESTARTED, testing::HasSubstr(line),
                                                 "FATAL ERROR: Please recover Database from "
                                                 "backup, rc=-4"));
    EXPECT_THAT(run.output, HasSubstr("------------- HIT ANY KEY TO CONINUE ---------------\n"));
    EXPECT_EQ(Status_In(site.Main())->phase, 1);
    EXPECT_EQ(std::ranges::count(run.trace, Call::Write, &Traced_Call::call), 0);
    EXPECT_THAT(site.Changes_Since("spoilt"), IsEmpty());

    // The way out that the manual gives: the operator's own copy of the Backup, put back.
    Copy_Directory("old/backup", site.Backup());
    EXPECT_EQ(site.Start().status, 1);
    EXPECT_FALSE(Status_In(site.Main()));
    EXPECT_THAT(site.Changes_Since("old"), IsEmpty());
  }
}

}  // namespace
}  // namespace karvelon::test

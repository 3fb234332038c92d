// The promise: whatever happens to a run, the next start leaves both databases with exactly the old
// stories or exactly the new ones.
#include <algorithm>
#include <set>

#include "cleanup/site.h"

namespace karvelon::test {
namespace {

using testing::ContainsRegex;
using testing::IsEmpty;

constexpr const char* STATUS = "CLSTATUS.DAT";

// A range of one pack that grows over the oldest of a full ring, with a take and a link that reach
// into the pack before it.
std::vector<Story> Small_Run() {
  std::vector<Story> stories{{.headline = "OLDEST"},
                             {.headline = "FIRST TAKE", .starts_pack = true},
                             {.headline = "PART 1", .link_key = "K", .continued = true}};
  Add_Stories_That_Outgrow_A_Pack(stories);
  stories[4].continues = 3;
  stories[5].link_key = "K";
  stories.push_back({.time = March(12), .profiles = {1}});
  return stories;
}

struct Small_Site : Site {
  Small_Site()
      : Site(Small_Run(), {.packs = 3, .max_gwords = 500, .max_syms = 100, .gsect_size = 500}) {
    Request_From(2);
  }
};

bool Is_Status_Write(const Traced_Call& call) {
  return call.call == Call::Write && call.Is_On(STATUS);
}

// A power cut loses what is not synced, which no kill shows. So follow what is dirty instead.
TEST(Interruption, NothingIsWrittenAheadOfWhatVouchesForIt) {
  const Small_Site site;
  std::set<fs::path> dirty;
  for (const char* file : Db_File_Names) dirty.insert(site.Backup() / file);  // from the mirror
  const auto is_dirty = [&](const fs::path& dir) {
    return std::ranges::any_of(dirty,
                               [&](const fs::path& path) { return path.parent_path() == dir; });
  };

  std::string order;
  for (const Traced_Call& call : site.Run().trace) {
    const fs::path path = call.path;
    if (call.call == Call::Sync) dirty.erase(path);
    if (call.call != Call::Write && call.call != Call::Remove) continue;
    SCOPED_TRACE(call);
    EXPECT_FALSE(dirty.contains(site.Main() / STATUS) || dirty.contains(site.Main()));

    const bool on_main = path.parent_path() == site.Main();
    const char step = call.call == Call::Remove ? 'R'
                      : call.Is_On(STATUS)      ? 'S'
                      : on_main                 ? 'M'
                                                : 'B';
    EXPECT_FALSE(step != 'B' && is_dirty(site.Backup()));
    EXPECT_FALSE(step == 'S' && order == "SMSM" && is_dirty(site.Main()));
    // The range is widened before the roll-over first touches the pack that it adds.
    EXPECT_FALSE(order == "SM" && call.Is_On("header.np") && call.offset == Header_Slot(0).offset);
    if (!order.ends_with(step)) order += step;
    if (step != 'R') dirty.insert(path);
    if (step == 'R' || order == "S") dirty.insert(site.Main());
  }
  EXPECT_EQ(order, "SMSMSBR");
  EXPECT_THAT(dirty, IsEmpty());
}

TEST(Interruption, APhaseFoundInTheCacheIsSyncedBeforeTheBackupChanges) {
  Small_Site site;
  site.request.phase = 2;
  site.Remember("old");
  const Run_Result run = site.Run({.faults = {{Call::Sync, STATUS}}});
  EXPECT_EQ(std::ranges::count(run.trace, Call::Write, &Traced_Call::call), 1);
  EXPECT_EQ(Status_In(site.Main()), site.request);
}

// The first call of each kind on each file, anew after every write of the status file. It is the
// first few on the files that steer a start and on the Backup's stories, and the first few syncs in
// each directory.
std::vector<size_t> Distinct_Steps(const Call_Trace& trace, const std::set<Call>& kinds) {
  std::vector<size_t> steps;
  std::map<std::pair<Call, fs::path>, int> seen;
  for (size_t index = 0; index < trace.size(); ++index) {
    const Traced_Call& call = trace[index];
    if (Is_Status_Write(call)) seen.clear();
    if (!kinds.contains(call.call)) continue;
    const bool sync = call.call == Call::Sync;
    const bool few = sync || call.Is_On("main/header.np") || call.Is_On("main/glob0.dic") ||
                     call.Is_On("backup/np2");
    const fs::path path = call.path;
    if (++seen[{call.call, sync ? path.parent_path() : path}] <= (few ? 3 : 1)) {
      steps.push_back(index);
    }
  }
  return steps;
}

struct Sweep {
  const char* name;
  bool of_repair;  // the faults strike the start after a kill in the roll-over
  Effect effect;
  std::set<Call> kinds;
};

const std::array<Sweep, 4> Sweeps{{
    {"Kill", false, Effect::Tear, {Call::Write, Call::Sync, Call::Remove}},
    {"Fail", false, Effect::Fail, {Call::Read, Call::Write, Call::Sync, Call::Remove}},
    {"KillRepair", true, Effect::Tear, {Call::Write, Call::Remove}},
    {"FailRepair", true, Effect::Fail, {Call::Read, Call::Write, Call::Sync}},
}};

// The steps are dealt out to cases that run side by side. The sanitizers look for faults of another
// kind, and get a sample.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int SHARES = 32;
constexpr int SHARES_RUN = 2;
#else
constexpr int SHARES = 8;
constexpr int SHARES_RUN = SHARES;
#endif

class Every_Step : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Every_Step, EndsWithTheOldStoriesOrTheNew) {
  const Sweep& sweep = Sweeps[std::get<0>(GetParam())];
  const Small_Site site;
  site.Remember("old");
  if (sweep.of_repair) {
    site.Run({.faults = {{Call::Write, "main/np0", 1, Effect::Tear}}});
    ASSERT_EQ(Status_In(site.Main()), (Status_Record{2, 0, 2, 2, 11, 1}));
  } else {
    Put_Status(site.Main(), site.request);
  }
  site.Remember("start");
  const Call_Trace trace = site.Start().trace;
  site.Remember("new");
  ASSERT_EQ(site.Changes_Since("old").empty(), sweep.of_repair);

  const std::vector<size_t> steps = Distinct_Steps(trace, sweep.kinds);
  for (size_t step = std::get<1>(GetParam()); step < steps.size(); step += SHARES) {
    const Traced_Call& call = trace[steps[step]];
    SCOPED_TRACE(call);
    site.Return_To("start");
    // Only a write of more than a sector can tear.
    const bool whole = sweep.effect == Effect::Tear && call.size <= 512;
    const Fault fault = Fault_At(trace, steps[step], whole ? Effect::Signal : sweep.effect);
    const Run_Result run = site.Start({.faults = {fault}});
    ASSERT_TRUE(run.struck);

    const std::optional<Status_Record> left = Status_In(site.Main());
    if (sweep.effect == Effect::Fail) {
      EXPECT_TRUE(run.status == 1 || (run.status == 0 && left)) << run.output;
    }
    if (left) {
      EXPECT_EQ(site.Start().status, 1);
    }
    if (site.Changes_Since("new").empty()) continue;
    EXPECT_THAT(site.Changes_Since("old"), IsEmpty()) << run.output;
    EXPECT_TRUE(!left || left->phase == 1) << "the request was lost";
    if (sweep.effect == Effect::Fail) {
      EXPECT_THAT(run.output, ContainsRegex("ERROR|WARNING"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Interruption, Every_Step,
                         testing::Combine(testing::Range<int>(0, Sweeps.size()),
                                          testing::Range(0, SHARES_RUN)),
                         [](const auto& test) {
                           return Sweeps[std::get<0>(test.param)].name +
                                  std::to_string(std::get<1>(test.param));
                         });

}  // namespace
}  // namespace karvelon::test

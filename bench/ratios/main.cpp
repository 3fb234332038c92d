// Measures the programs and the search beside their yardsticks, and the service's saves with and
// without their syncs. scripts/bench runs it.
//
//   ratios [--quick] EMPTY_DIRECTORY [STORY_FILE]
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "platform/host/console.h"
#include "ratios/queries.h"
#include "ratios/recovery.h"
#include "ratios/saves.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::bench {
namespace {

using namespace test;

constexpr int TRIMMOX_DONE = 1;
constexpr size_t GROWTH = 10;

struct Plan {
  size_t stories;
  u16 packs;
  u16 long_run_packs;  // they hold GROWTH times the stories
  u16 most_packs;
  int rounds;
  size_t queries;
  size_t full_pack;  // more stories than a pack holds
};
constexpr Plan FULL_PLAN{10'000, 16, 48, MAX_PACKS, 9, 500, MAX_STORIES + 1};
constexpr Plan QUICK_PLAN{100, 2, 2, 4, 1, 10, 50};

// Standard output is left to the library's own console lines.
FILE* Report = nullptr;

void Report_Ratio(const std::string& work, const char* against, Medians seconds, double target) {
  const bool brief = seconds.theirs < 0.001;
  const double scale = brief ? 1e6 : 1e3;
  const char* unit = brief ? "us" : "ms";
  std::fprintf(Report, "%-42s %7.1f %s  %-22s %7.1f %s  %5.2f x  (at most %.1f)\n", work.c_str(),
               seconds.ours * scale, unit, against, seconds.theirs * scale, unit,
               seconds.ours / seconds.theirs, target);
  std::fflush(Report);
}

// What the syncs add to a save: there is nothing else to weigh it against.
void Report_Cost(const std::string& work, Medians seconds) {
  std::fprintf(Report, "%-42s %7.1f ms  %-22s %7.1f ms  %+5.1f ms\n", work.c_str(),
               seconds.ours * 1e3, "without", seconds.theirs * 1e3,
               (seconds.ours - seconds.theirs) * 1e3);
  std::fflush(Report);
}

// None of them falls to a delete rule, so every run has the same work, and SQLite too.
std::vector<Story> Lasting_Stories(size_t count, size_t per_pack = 0) {
  return Generate_Stories(count,
                          {.per_pack = static_cast<u32>(per_pack), .temporary = 0, .takes = 0});
}

// The sample's files have holes, and an operator's have none.
void Fill_Without_Holes(const Installation& site, std::span<const Story> stories) {
  Fill(site, stories);
  site.Enter();
  Run({TWINNEX, site.Main(), site.Backup()});
  Run({TWINNEX, site.Backup(), site.Main()});
}

// Runs trimmox, in the way that `measure` does, over all the packs that hold stories.
double Clean_Up(const Installation& site, auto measure) {
  site.Enter();
  fs::remove("DB.LOG");
  Put_Status(site.Main(), Whole_Ring_Request(site.Main()));
  Settle_Disk();
  const double figure = measure();
  if (File_Text("DB.LOG").find("Backup Begins") == std::string::npos) {
    throw std::runtime_error("the clean-up failed:\n" + File_Text("DB.LOG"));
  }
  return figure;
}

double Trimmox_Seconds(const Installation& site) {
  return Clean_Up(site, [] { return Seconds_For([] { Run({TRIMMOX}, TRIMMOX_DONE); }); });
}

double Sqlite_Seconds(std::span<const Story> stories) {
  for (const char* file : {"stories.db", "backup.db"}) fs::remove(file);
  Settle_Disk();
  return Seconds_For([&] {
    Sqlite_Store store("stories.db");
    store.Store(stories);
    store.Back_Up_To("backup.db");
  });
}

double Copy_Seconds(const std::function<void()>& copy) {
  fs::remove_all("copy");
  fs::create_directory("copy");
  Settle_Disk();
  return Seconds_For(copy);
}

void Compare_Copies(const Installation& site, const Plan& plan) {
  const auto twinnex = [&] { Run({TWINNEX, site.Main(), site.Home() / "copy"}); };
  const auto cp = [&] {
    Run({"cp", "-r", "--sparse=never", "--reflink=never", site.Main(), "copy"});
    Settle_Disk();
  };
  const Medians seconds = Side_By_Side(
      plan.rounds, [&] { return Copy_Seconds(twinnex); }, [&] { return Copy_Seconds(cp); });
  Report_Ratio(Format("twinnex, %u packs", plan.packs), "cp and sync", seconds, 1.1);
}

void Compare_Run_Lengths(const fs::path& dir, const Plan& plan) {
  const Installation long_run(dir / "long", {.packs = plan.long_run_packs});
  const Installation short_run(dir / "short", {.packs = plan.long_run_packs});
  Fill_Without_Holes(long_run, Lasting_Stories(GROWTH * plan.stories));
  Fill_Without_Holes(short_run, Lasting_Stories(plan.stories));
  const Medians seconds = Side_By_Side(
      plan.rounds, [&] { return Trimmox_Seconds(long_run) / (GROWTH * plan.stories); },
      [&] { return Trimmox_Seconds(short_run) / plan.stories; });
  Report_Ratio(Format("trimmox, each of %zu made-up stories", GROWTH * plan.stories),
               Format("each of %zu", plan.stories).c_str(), seconds, 1.2);
}

// Every pack of the ring holds stories, and so has its tables in memory.
void Report_Memory(const fs::path& dir, u16 packs, size_t stories, int target_mib) {
  const Installation site(dir / Format("ring%u", packs), {.packs = packs});
  Fill(site, Lasting_Stories(stories, stories / packs + 1));
  const double peak = Clean_Up(site, [] { return Peak_Mib({TRIMMOX}, TRIMMOX_DONE); });
  std::fprintf(Report, "%-42s %7.1f MiB  (at most %d)\n",
               Format("trimmox's peak memory, %u packs in use", packs).c_str(), peak, target_mib);
}

void Compare_Searches(const Installation& site, std::span<const Story> stories, const Plan& plan) {
  site.Enter();
  Open_Database();
  Sqlite_Store sqlite("stories.db");
  sqlite.Prepare_For_Queries();
  const std::vector<Word_Pair> pairs = Choose_Word_Pairs(stories, plan.queries);
  for (const Query_Kind& kind : QUERY_KINDS) {
    const auto [seconds, our_hits, their_hits] = Compare_Queries(kind, pairs, plan.rounds, sqlite);
    Report_Ratio(Format("%s query, %zu hits on average", kind.name, our_hits / pairs.size()),
                 Format("FTS5, %zu hits", their_hits / pairs.size()).c_str(), seconds, 1.0);
  }
}

// On a ring of their own, with room for every roll-over, that holds the stories already.
void Compare_Saves(const fs::path& dir, std::span<const Story> stories, const Plan& plan) {
  const Installation site(dir / "saves", {.packs = static_cast<u16>(plan.packs + 2 * plan.rounds)});
  Fill_Without_Holes(site, stories);
  const Save_Figures figures = Time_Saves(site, stories, plan.rounds);
  const size_t per_pack = figures.stories_per_pack;
  Report_Cost(Format("full save, %zu stories, with the syncs", per_pack), figures.full_save);
  Report_Cost(Format("roll-over, %zu stories, with the syncs", per_pack), figures.rollover);
}

// The service's open of a pack that a save left marked, beside the same open of the pack complete.
void Compare_Opens(const fs::path& dir, const Plan& plan) {
  const Installation site(dir / "opens", {.packs = 3});
  const std::vector<Story> stories = Lasting_Stories(plan.full_pack);
  const Open_Figures figures = Time_Recovering_Open(site, stories, plan.rounds);
  std::fprintf(Report, "%-42s %7.1f ms  %-22s %7.1f ms  %+5.1f ms\n",
               Format("open, recovering %zu stories", figures.stories).c_str(),
               figures.open.ours * 1e3, "the pack complete", figures.open.theirs * 1e3,
               (figures.open.ours - figures.open.theirs) * 1e3);
  std::fflush(Report);
}

void Measure_All(const fs::path& dir, std::span<const Story> stories, const Plan& plan) {
  const Installation site(dir / "site", {.packs = plan.packs});
  Fill_Without_Holes(site, stories);
  const Medians seconds = Side_By_Side(
      plan.rounds, [&] { return Trimmox_Seconds(site); }, [&] { return Sqlite_Seconds(stories); });
  Report_Ratio(Format("trimmox, %zu stories, %u packs", stories.size(), plan.packs),
               "SQLite, FTS5, backup", seconds, 1.0);
  Compare_Copies(site, plan);
  Compare_Saves(dir, stories, plan);
  Compare_Opens(dir, plan);
  Compare_Run_Lengths(dir, plan);
  Report_Memory(dir, plan.packs, GROWTH * plan.stories / 2, 32);
  Report_Memory(dir, plan.most_packs, GROWTH * plan.stories, 64);
  Compare_Searches(site, stories, plan);  // last: a process that has opened a database keeps it
}

void Run_Command(std::span<char* const> args) {
  const bool quick = !args.empty() && std::string_view(args[0]) == "--quick";
  if (quick) args = args.subspan(1);
  if (args.empty() || args.size() > 2) {
    throw std::invalid_argument("usage: ratios [--quick] EMPTY_DIRECTORY [STORY_FILE]");
  }
  const Plan& plan = quick ? QUICK_PLAN : FULL_PLAN;
  const std::vector<Story> stories =
      args.size() == 2 ? Read_Story_File(args[1]) : Lasting_Stories(plan.stories);

  Report = ::fdopen(::dup(STDOUT_FILENO), "w");
  if (Report == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr) {
    throw std::runtime_error("cannot set the report apart");
  }
  Measure_All(fs::absolute(args[0]), stories, plan);
}

}  // namespace
}  // namespace karvelon::bench

int main(int argc, char** argv) {
  try {
    karvelon::bench::Run_Command({argv + 1, argv + argc});
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "ratios: %s\n", failure.what());
    return 1;
  }
}

/*
 * Times full saves and roll-overs with the syncs and without them. A child process opens the
 * database and takes two turns a round, writing its times into memory shared with the parent. The
 * parent waits for it, sorts the times by side and gives their medians. One process does all the
 * turns, so each goes on from the ring as the last one left it.
 */
#include "ratios/saves.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "rollover/pack_save.h"
#include "rollover/rollover.h"
#include "storage/files/transfer.h"
#include "support/stories/writer.h"

namespace karvelon::bench {
namespace {

using namespace test;

struct Turn {
  double full_save;
  double rollover;
};

double Seconds_Of_Save(int (*save)()) {
  Settle_Disk();  // the stories' own writes are not the save's to wait for
  int rc = 0;
  const double seconds = Seconds_For([&] { rc = save(); });
  if (rc != 0) throw std::runtime_error("a save failed with " + std::to_string(rc));
  return seconds;
}

// Sync_Marks is turned off by hand for the other side, as an open for a clean-up would leave it.
[[noreturn]] void Take_Turns(const Installation& site, std::span<const Story> stories,
                             std::span<Turn> turns) {
  try {
    site.Enter();
    Open_Database(Opening::Service);
    // The division rounds down: 100 stories over 18 turns give 5 each, and the last 10 are not
    // used.
    const size_t per_turn = stories.size() / turns.size();
    for (size_t turn = 0; turn < turns.size(); ++turn) {
      // Even turns have the syncs and odd ones do not, which is how Time_Saves tells them apart.
      Sync_Marks = turn % 2 == 0;
      Store_Stories(stories.subspan(turn * per_turn, per_turn));
      turns[turn].full_save = Seconds_Of_Save([] { return Save_Pack(); });
      turns[turn].rollover = Seconds_Of_Save(Rollover_Pack);
    }
    ::_exit(0);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    ::_exit(1);
  }
}

}  // namespace

Save_Figures Time_Saves(const Installation& site, std::span<const Story> stories, int rounds) {
  const size_t count = 2 * static_cast<size_t>(rounds);
  void* shared = ::mmap(nullptr, count * sizeof(Turn), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) throw std::bad_alloc();
  const std::span turns(static_cast<Turn*>(shared), count);

  int status = -1;
  const pid_t child = ::fork();
  // The child never comes back from this call, so only the parent goes on to the lines below.
  if (child == 0) Take_Turns(site, stories, turns);
  if (child > 0) ::waitpid(child, &status, 0);
  // In order: full saves with and without the syncs, then roll-overs with and without. Turn 5 is
  // odd, so its times go to 1 and 3.
  std::vector<double> figures[4];
  for (size_t turn = 0; turn < count; ++turn) {
    figures[turn % 2].push_back(turns[turn].full_save);
    figures[2 + turn % 2].push_back(turns[turn].rollover);
  }
  ::munmap(shared, count * sizeof(Turn));
  // Checked after the mapping is released. Medians taken from a failed child's turns are never
  // returned.
  if (status != 0) throw std::runtime_error("the saves could not be timed");
  return {{Median(figures[0]), Median(figures[1])},
          {Median(figures[2]), Median(figures[3])},
          stories.size() / count};
}

}  // namespace karvelon::bench

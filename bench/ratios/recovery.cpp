/*
 * Times how long the service's open takes on a pack marked as half saved, beside the same pack
 * complete. One child process fills and saves the pack, and the result is copied aside. Each trial
 * then puts that copy back, marks it or not, and opens it in a new child. The parent itself never
 * opens a database, so no open finds one already there.
 */
#include "ratios/recovery.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "rollover/pack_save.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"
#include "support/stories/writer.h"

namespace karvelon::bench {
namespace {

using namespace test;

// Runs `body` in a process of its own, which fails unless it ends with 0.
void In_Child(const std::function<void()>& body) {
  // Stays -1 if the fork fails, so that case throws like a child that exits with 1 or dies of a
  // signal.
  int status = -1;
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      body();
      ::_exit(0);
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "%s\n", failure.what());
      ::_exit(1);
    }
  }
  if (child > 0) ::waitpid(child, &status, 0);
  if (status != 0) throw std::runtime_error("the open could not be timed");
}

// Stores until the current pack is full, and gives how many it took.
size_t Fill_Pack(std::span<const Story> stories) {
  size_t stored = 0;
  for (const Story& story : stories) {
    Story_Input input = Input_For(story);
    // The story that no longer fits is not counted.
    if (Offer_Story(story, input) == DB_PACK_FULL) break;
    ++stored;
    if (CURPACK.cur_hdr->stor % Hdr_Ring_Size == 0 && Quick_Save_Current_Pack() != 0) {
      throw std::runtime_error("a quick save failed");
    }
  }
  if (Save_Pack() != 0) throw std::runtime_error("the save failed");
  return stored;
}

}  // namespace

Open_Figures Time_Recovering_Open(const Installation& site, std::span<const Story> stories,
                                  int rounds) {
  // A fork gives the child its own copy of ordinary memory, so the count can come back only
  // through a shared mapping.
  auto* const shared = static_cast<size_t*>(
      ::mmap(nullptr, sizeof(size_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (shared == MAP_FAILED) throw std::bad_alloc();
  In_Child([&] {
    site.Enter();
    Open_Database(Opening::Service);
    *shared = Fill_Pack(stories);
  });
  const size_t stored = *shared;
  ::munmap(shared, sizeof(size_t));
  const fs::path saved = site.Home() / "saved";
  Copy_Directory(site.Main(), saved);

  // A fresh ring fills its first pack; the mark is the header's first byte.
  const auto open_once = [&](bool marked) {
    // An open may change the files, so every trial starts from the saved copy again.
    Copy_Directory(saved, site.Main());
    if (marked) Patch_File(site.Main() / "header.np", 0, std::string(1, '\x01'));
    Settle_Disk();
    // The fork and the child's end fall within the time on both sides, so they cancel out in the
    // difference.
    return Seconds_For([&] {
      In_Child([&] {
        site.Enter();
        Open_Database(Opening::Service);
      });
    });
  };
  const Medians seconds = Side_By_Side(
      rounds, [&] { return open_once(true); }, [&] { return open_once(false); });
  return {seconds, stored};
}

}  // namespace karvelon::bench

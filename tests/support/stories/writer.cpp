/*
 * Stores stories in a database, either in the calling process or, with Fill, in a forked child.
 * Store_Story turns each one into its input, offers it to Process_Story, and rolls over to a new
 * pack where needed. The database state is global to the process, so Open_Database has to come
 * first and Save_Database last; Fill does both in its child and leaves the caller's own state
 * alone.
 */
#include "support/stories/writer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "ingest/links/linking.h"
#include "ingest/process_story.h"
#include "ingest/story_state.h"
#include "open/db_open.h"
#include "rollover/pack_save.h"
#include "rollover/rollover.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon::test {
namespace {

void Must_Succeed(const std::string& step, int rc) {
  if (rc < 0) throw std::runtime_error(step + " gave " + std::to_string(rc));
}

// Counted in the database itself, so that a take may continue a story of an earlier opening.
STORY_ID Stored_Before(u16 distance) {
  // Distance 1 is the story stored last. With 3 stories in the current pack, distance 5 leaves 2
  // for the pack before; if that holds 10, the answer is its story 8. Distance 0, or one beyond
  // all packs, gives NO_STORY.
  u16 pack = CURPACK.cur_packid;
  for (u16 step = 0; distance > 0 && step < npacks; ++step, pack = Pack_Before(pack)) {
    const u16 stories = Pack_Hdrs[pack].stor;
    if (distance <= stories) return {pack, static_cast<u16>(stories - distance)};
    distance -= stories;
  }
  return NO_STORY;
}

// Without a chance to unwind, or to run the exit handlers of the process that it was forked from.
[[noreturn]] void Fill_And_Exit(const Installation& site, std::span<const Story> stories,
                                STORY_ID* ids) {
  try {
    ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
    site.Enter();
    Open_Database();
    std::ranges::transform(stories, ids, Store_Story);
    Save_Database();
    ::_exit(0);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    ::_exit(1);
  }
}

}  // namespace

std::vector<STORY_ID> Fill(const Installation& site, std::span<const Story> stories) {
  // One id more than needed, because mmap refuses a length of 0 and there may be no stories.
  const size_t size = (stories.size() + 1) * sizeof(STORY_ID);
  // Shared, so that the ids written by the child are seen here after it has ended.
  void* shared = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) throw std::bad_alloc();
  auto* const first_id = static_cast<STORY_ID*>(shared);

  // Stays -1 if fork fails, so that case ends in the same error as a child that failed.
  int status = -1;
  const pid_t child = ::fork();
  if (child == 0) Fill_And_Exit(site, stories, first_id);
  if (child > 0) ::waitpid(child, &status, 0);
  std::vector<STORY_ID> ids(first_id, first_id + stories.size());
  ::munmap(shared, size);
  if (status != 0) throw std::runtime_error("the stories could not be stored");

  // Copied only after the child has saved and ended.
  if (fs::exists(site.Backup())) Copy_Directory(site.Main(), site.Backup());
  return ids;
}

void Open_Database(Opening opening) {
  Index_Numbers_On = true;
  New_Subject_Coding = true;
  if (Db_Open(opening == Opening::Alone) != 0) {
    throw std::runtime_error("Db_Open failed with " + std::to_string(db_errno));
  }
}

int Offer_Story(const Story& story, Story_Input& input) {
  // The distance is counted anew at each offer, since a rollover in between changes the current
  // pack.
  return Process_Story(input.buffer, input.hdr, Stored_Before(story.continues),
                       story.link_bitmap ? &*story.link_bitmap : nullptr);
}

STORY_ID Store_Story(const Story& story) {
  if (story.starts_pack) Roll_Over();
  Story_Input input = Input_For(story);
  int rc = Offer_Story(story, input);
  // One retry only: whatever the second offer gives goes to Must_Succeed.
  if (rc == DB_PACK_FULL) {
    Roll_Over();
    rc = Offer_Story(story, input);
  }
  Must_Succeed("Process_Story", rc);

  // Goes by the pack's own count, so the rhythm holds in a pack that was begun in an earlier
  // opening.
  if (CURPACK.cur_hdr->stor % Hdr_Ring_Size == 0) {
    Must_Succeed("Quick_Save_Current_Pack", Quick_Save_Current_Pack());
  }
  while (Find_Closed_Link(Last_Story_Minute)) {
    Must_Succeed("Release_Link", Release_Link(Selected_Link));
  }
  return input.hdr.new_id;
}

// Needs an open database and does not save it.
std::vector<STORY_ID> Store_Stories(std::span<const Story> stories) {
  std::vector<STORY_ID> ids;
  for (const Story& story : stories) ids.push_back(Store_Story(story));
  return ids;
}

void Roll_Over() { Must_Succeed("Rollover_Pack", Rollover_Pack()); }

void Save_Database() { Must_Succeed("Save_Pack", Save_Pack()); }

}  // namespace karvelon::test

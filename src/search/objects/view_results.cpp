/*
 * Computes a view's stories in a pack by narrowing what its owner may read, and stores the result
 * once the pack is closed. The public functions only choose COMBINED_VIEWS or SOURCE_VIEWS, which
 * bring the table, the file calls and the thread starter to the shared templates. A request reads
 * or computes its one pack; computing a closed one also starts a worker, which fills the remaining
 * closed packs through Run_Worker. The view is held throughout each of these operations.
 */
#include "search/objects/view_results.h"

#include <tuple>

#include "bitmaps/owner_bitmaps.h"
#include "bitmaps/summaries.h"
#include "bitmaps/view_rules.h"
#include "search/objects/held_object.h"
#include "search/objects/view_kinds.h"
#include "search/objects/workers.h"
#include "storage/files/config.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"

namespace karvelon {
namespace {

// ---- For a caller that holds the view

u16 Count_Of(const auto& kind, u16 slot, u16 pack) {
  return Read_Count(kind.table.records[slot].sums[pack]);
}

// Starts from the rights of the view's owner, whoever asks. `out` is set only on success, so a
// caller that cleared it beforehand has an empty bitmap after a failure.
int Compute_View_Stories(const auto& kind, u16 slot, u16 pack, STORY_BMS& out) {
  auto& view = kind.table.records[slot];
  STORY_BMS stories;
  if (const int rc = Get_User_Bms(pack, view.owner, stories)) return rc;
  if (const int rc = Narrow_To_View(view, pack, stories)) return rc;
  if (pack != CURPACK.cur_packid) {
    // The bitmap goes to the file before its summary is published. After a failed write the pack
    // therefore still reads NOT_COMPUTED and is tried again on the next request.
    if (const int rc = kind.write(pack, slot, stories)) return rc;
    Publish_Summary(view.sums[pack], Bms_Summary(stories));
  }
  out = stories;
  return DB_OK;
}

int Read_Or_Compute(const auto& kind, u16 slot, u16 pack, STORY_BMS& out) {
  out = {};
  switch (Count_Of(kind, slot, pack)) {
    // A count of 0 answers without touching the file.
    case 0: return DB_OK;
    case NOT_COMPUTED: return Compute_View_Stories(kind, slot, pack, out);
    default: return kind.read(pack, slot, out);
  }
}

int Find_Oldest_Story(const auto& kind, VIEW_THREAD_ARG arg, STORY_ID& first_hit) {
  for (int step = 1; step <= npacks; ++step) {
    // The pack after the current one is the oldest. With 10 packs and current pack 3, the search
    // goes 4, 5 and so on to 9, then 0 to 3, so the current pack comes last. `arg.limit` plays no
    // part here.
    const u16 pack = Pack_After(CURPACK.cur_packid, step);
    STORY_BMS readable;
    STORY_BMS stories;
    if (const int rc = Get_User_Bms(pack, arg.owner, readable)) return rc;
    if (const int rc = Read_Or_Compute(kind, arg.slot, pack, stories)) return rc;
    // Closed packs were stored under the rights of their time, so a story that the owner may no
    // longer read must not become the first hit.
    Bms_And(stories, readable);
    if (Bms_Is_Empty(stories)) continue;
    first_hit = {pack, Bms_Next(stories, 0)};
    break;
  }
  return DB_OK;
}

int Fill_Closed_Packs(const auto& kind, VIEW_THREAD_ARG arg) {
  // Step 0 would be the current pack, which is not stored. With a limit of 3 and current pack 0 in
  // a ring of 10, packs 9 and 8 are filled; a limit of 0 or 1 fills none. Capping at npacks keeps
  // the walk from coming round to the current pack.
  for (int step = 1; step < std::min(arg.limit, npacks); ++step) {
    const u16 pack = Pack_Before(CURPACK.cur_packid, step);
    if (Count_Of(kind, arg.slot, pack) != NOT_COMPUTED) continue;
    STORY_BMS stories;
    if (const int rc = Compute_View_Stories(kind, arg.slot, pack, stories)) return rc;
  }
  return DB_OK;
}

// ---- The operations

u16 Owner_Of(const auto& kind, u16 slot) {
  return slot < MAX_VIEWS ? kind.table.records[slot].owner.load() : NONE;
}

// Computes the pack even if a result is stored already, and replaces that. Callers who want the
// stored one check the count first.
int Build_Pack(const auto& kind, u16 slot, u16 pack, STORY_BMS& out) {
  out = {};
  const Held_Object view(kind.table.records, slot, Owner_Of(kind, slot));
  if (!view || pack >= npacks) return DB_OUT_OF_RANGE;
  if (const int rc = Compute_View_Stories(kind, slot, pack, out)) return rc;
  // The current pack is computed on every request and would start a worker each time. The worker
  // itself calls Compute_View_Stories directly, so it starts no further ones.
  if (pack != CURPACK.cur_packid) kind.start_thread({slot, view->owner, npacks});
  return DB_OK;
}

int Get_View_Bms(const auto& kind, u16 pack, u16 slot, u16 user, STORY_BMS& out, bool held) {
  out = {};
  if (pack >= npacks) return DB_OUT_OF_RANGE;
  // A caller that has the view held is let in under the name of the view's own owner, whatever
  // `user` is.
  const Held_Object view(kind.table.records, slot, held ? Owner_Of(kind, slot) : user);
  if (!view) return DB_OK;
  // Read_Or_Compute could compute the pack too, but only Build_Pack also starts the worker for the
  // others.
  return Count_Of(kind, slot, pack) == NOT_COMPUTED ? Build_Pack(kind, slot, pack, out)
                                                    : Read_Or_Compute(kind, slot, pack, out);
}

Count_Estimate Estimate_View_Counts(const auto& kind, u16 slot) {
  const Held_Object view(kind.table.records, slot, Owner_Of(kind, slot));
  if (!view) return {};
  Count_Estimate estimate = Estimate_Counts(view->sums);
  estimate.sums.push_back(Read_Summary(view->sums[CURPACK.cur_packid]));
  return estimate;
}

int Run_Worker(const auto& kind, VIEW_THREAD_ARG arg, Count_Estimate* estimate,
               STORY_ID* first_hit) {
  const Held_Object view(kind.table.records, arg.slot, arg.owner);
  if (!view) return DB_OUT_OF_RANGE;
  if (first_hit != nullptr) {
    // Packs computed during this search are skipped by Fill_Closed_Packs afterwards.
    if (const int rc = Find_Oldest_Story(kind, arg, *first_hit)) return rc;
  }
  if (const int rc = Fill_Closed_Packs(kind, arg)) return rc;
  // Taken last, so that the estimate includes the packs just filled.
  if (estimate != nullptr) *estimate = Estimate_View_Counts(kind, arg.slot);
  return DB_OK;
}

}  // namespace

int Get_Combined_View_Bms(u16 pack, u16 slot, u16 user, STORY_BMS& out, bool held) {
  return Get_View_Bms(COMBINED_VIEWS, pack, slot, user, out, held);
}

int Get_Source_View_Bms(u16 pack, u16 slot, u16 user, STORY_BMS& out, bool held) {
  return Get_View_Bms(SOURCE_VIEWS, pack, slot, user, out, held);
}

int Build_Cview_Pack(u16 slot, u16 pack, STORY_BMS& out) {
  return Build_Pack(COMBINED_VIEWS, slot, pack, out);
}

int Build_Sview_Pack(u16 slot, u16 pack, STORY_BMS& out) {
  return Build_Pack(SOURCE_VIEWS, slot, pack, out);
}

int Cview_Worker(VIEW_THREAD_ARG arg, Count_Estimate* estimate, STORY_ID* first_hit) {
  return Run_Worker(COMBINED_VIEWS, arg, estimate, first_hit);
}

int Sview_Worker(VIEW_THREAD_ARG arg, Count_Estimate* estimate, STORY_ID* first_hit) {
  return Run_Worker(SOURCE_VIEWS, arg, estimate, first_hit);
}

void Start_Cview_Thread(VIEW_THREAD_ARG arg) { Start_Worker(std::bind_front(Cview_Thread, arg)); }
void Start_Sview_Thread(VIEW_THREAD_ARG arg) { Start_Worker(std::bind_front(Sview_Thread, arg)); }

// Nobody waits for the result: the next request for the pack that failed meets the failure itself.
void Cview_Thread(VIEW_THREAD_ARG arg) { std::ignore = Cview_Worker(arg); }
void Sview_Thread(VIEW_THREAD_ARG arg) { std::ignore = Sview_Worker(arg); }

Count_Estimate Estimate_Cview_Counts(u16 slot) {
  return Estimate_View_Counts(COMBINED_VIEWS, slot);
}

Count_Estimate Estimate_Sview_Counts(u16 slot) { return Estimate_View_Counts(SOURCE_VIEWS, slot); }

}  // namespace karvelon

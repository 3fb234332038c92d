/*
 * Computes the hits of stored queries pack by pack, keeping a bitmap in a file and a summary in
 * the slot. A count of NOT_COMPUTED marks a pack still to be done; requests and walks alike
 * replace it through Compute_Query_Hits. Complete walks move the slot from QUERY_NEW through
 * QUERY_HALF_SEARCHED to QUERY_FINISHED. Computing requires holding the slot, while Known_Result
 * takes only the reuse lock and so can answer during a walk.
 */
#include "search/objects/query_results.h"

#include <optional>

#include "bitmaps/object_files.h"
#include "bitmaps/summaries.h"
#include "platform/registration.h"
#include "search/evaluate/eval_query.h"
#include "search/objects/held_object.h"
#include "search/objects/object_bitmap.h"
#include "search/objects/workers.h"
#include "storage/files/config.h"
#include "storage/status.h"

namespace karvelon {
namespace {

// An interactive walk is content with so many packs with hits.
constexpr int INTERACTIVE_PACKS = 5;

bool Is_Unknown(const BMS_SUM& sum) { return Read_Count(sum) == NOT_COMPUTED; }

// Nothing while the pack is still to be computed.
std::optional<STORY_BMS> Known_Result(u16 pack, u16 owner, u16 slot) {
  const Lock lock(Query_Slots[slot].reuse_mutex);
  // An empty result, not nullopt: the caller is to stop here and not go on to compute.
  if (!Is_Owner(owner, Query_Slots, slot)) return STORY_BMS{};
  BMS_SUM& sum = Query_Slots[slot].sums[pack];
  if (Is_Unknown(sum)) return std::nullopt;
  STORY_BMS stories;
  // A count of 0 is a known one, so after a failed read the pack is not computed again.
  if (Get_Query_Bms(pack, slot, stories) != DB_OK) Publish_Count(sum, 0);
  return stories;
}

// The count is published last, so whoever sees one finds its bitmap in the file.
STORY_BMS Compute_Query_Hits(const QUERY& query, u16 pack, u16 slot) {
  QUERY_SLOT& stored = Query_Slots[slot];
  STORY_BMS stories;
  // The query is evaluated within the stories of its restricting object, which may itself be a
  // view or query that gets computed first. If that object cannot be had, `stories` is empty and
  // the pack is published as known, without hits.
  const bool has_hits =
      Get_Object_Bitmap(stored.restrict_id, pack, stored.owner, stories) == DB_OK &&
      Eval_Query(pack, query, stories) != 0;
  BMS_SUM sum = Bms_Summary(stories);
  // After a failed write the caller still gets these hits once, but the published count of 0 keeps
  // anyone from looking for a bitmap that is not in the file.
  if (has_hits && Write_Query_Bms(pack, slot, stories) != DB_OK) sum.count = 0;
  Publish_Summary(stored.sums[pack], sum);
  return stories;
}

// Counts only packs computed by this call, not those already known. Each find overwrites
// `first_hit`, so the last pack visited wins.
bool Visit(const Query_Walk& walk, u16 pack, STORY_ID* first_hit) {
  STORY_BMS stories;
  if (!Finds_New_Hits(walk.query, pack, walk.slot, stories)) return false;
  if (first_hit != nullptr) *first_hit = {pack, Bms_Next(stories, 0)};
  return true;
}

// Tells whether it went all the way.
bool Walk_Back(const Query_Walk& walk, const QUERY_SLOT& stored, STORY_ID* first_hit) {
  // In a ring of 10 with start and top pack both 3, the distance from 4 to 3 is 9, and the walk
  // visits 2, 1, 0, 9 and so on down to 4. For a new query 9 - 5 leaves 4 steps, which end at pack
  // 9.
  int steps = Ring_Distance(Pack_After(stored.start_pack), walk.top_pack);
  if (stored.stage == QUERY_NEW) steps -= npacks / 2;
  for (int step = 1, found = 0; step <= steps; ++step) {
    if (Visit(walk, Pack_Before(walk.top_pack, step), first_hit)) ++found;
    // This returns false even if the last pack needed falls on the final step, so the stage then
    // stays as it is.
    if (first_hit != nullptr && found == INTERACTIVE_PACKS) return false;
  }
  return true;
}

// Goes forward from the oldest end, and its last step comes round to the start pack itself. A hit
// here replaces the one that Walk_Back left in `first_hit`.
void Find_Oldest_Hit(const Query_Walk& walk, const QUERY_SLOT& stored, STORY_ID* first_hit) {
  for (int step = 1; step <= npacks; ++step) {
    if (Visit(walk, Pack_After(stored.start_pack, step), first_hit)) return;
  }
}

}  // namespace

STORY_BMS Get_Query_Bitmap(u16 pack, u16 owner, u16 slot) {
  if (pack >= npacks || slot >= MAX_QUERIES) return {};
  const Gate_Pass pass;
  if (const auto known = Known_Result(pack, owner, slot)) return *known;
  const Held_Object stored(Query_Slots, slot, owner);
  if (!stored) return {};
  // Another thread may have computed the pack while this one waited for the slot. The second look
  // saves computing it again and starting one more worker.
  if (const auto known = Known_Result(pack, owner, slot)) return *known;

  QUERY query;
  if (Read_Query_Record(query, slot) != DB_OK) {
    Publish_Count(stored->sums[pack], 0);
    return {};
  }
  const STORY_BMS stories = Compute_Query_Hits(query, pack, slot);
  if (stored->stage != QUERY_FINISHED) {
    // These workers get the older half of the ring; the newer is left to further requests.
    Start_Query_Thread({query, Pack_After(stored->start_pack, npacks / 2 + 1), owner, slot});
  }
  return stories;
}

u32 Query_Total_Hits(u16 slot) { return Estimate_Query_Counts(slot).total; }

Count_Estimate Estimate_Query_Counts(u16 slot) {
  const Gate_Pass pass;
  return slot < MAX_QUERIES ? Estimate_Counts(Query_Slots[slot].sums) : Count_Estimate{};
}

// A known pack gives false and leaves `stories` alone. `sum` refers to the slot's own entry, so
// the last line sees the count just published, which is 0 if the bitmap could not be written.
bool Finds_New_Hits(const QUERY& query, u16 pack, u16 slot, STORY_BMS& stories) {
  const BMS_SUM& sum = Query_Slots[slot].sums[pack];
  if (!Is_Unknown(sum)) return false;
  stories = Compute_Query_Hits(query, pack, slot);
  return Read_Count(sum) != 0;
}

void Search_Query_Packs(const Query_Walk& walk, STORY_ID* first_hit) {
  // Query_Thread already holds the slot when it calls this, so holds on one slot must nest within
  // a thread.
  const Held_Object stored(Query_Slots, walk.slot, walk.owner);
  if (!stored || stored->stage == QUERY_FINISHED) return;

  if (Walk_Back(walk, *stored, first_hit)) {
    stored->stage = stored->stage == QUERY_NEW ? QUERY_HALF_SEARCHED : QUERY_FINISHED;
  }
  if (first_hit != nullptr) Find_Oldest_Hit(walk, *stored, first_hit);
  // Walks and single requests together may have filled the whole ring before the stages ran their
  // course.
  if (std::ranges::none_of(stored->sums, Is_Unknown)) stored->stage = QUERY_FINISHED;

  if (first_hit == nullptr && stored->stage == QUERY_FINISHED) {
    Notify_Object_Done(walk.owner, QUERY_IDS.Id_Of(walk.slot), Query_Total_Hits(walk.slot));
  }
}

void Run_Query_Limited(const Query_Walk& walk) {
  const Gate_Pass pass(Gate_Pass::BACKGROUND_QUERY);
  Search_Query_Packs(walk);
}

void Start_Query_Thread(const Query_Walk& walk) {
  const Held_Object stored(Query_Slots, walk.slot, walk.owner);
  if (!stored) return;
  // The lambda owns a copy of the walk, record included, because the worker outlives this call.
  Start_Worker([arg = QUERY_THREAD_ARG{walk, stored->generation}] { Query_Thread(arg); });
}

void Query_Thread(const QUERY_THREAD_ARG& arg) {
  const Held_Object stored(Query_Slots, arg.walk.slot, arg.walk.owner, Gate_Pass::BACKGROUND_QUERY);
  // The owner test alone would not notice that the same user has a new query in the slot; the
  // generation does.
  if (stored && stored->generation == arg.generation) Search_Query_Packs(arg.walk);
}

void Continue_Query(u16 owner, u16 slot, bool threaded) {
  const Held_Object stored(Query_Slots, slot, owner,
                           threaded ? Gate_Pass::FOREGROUND : Gate_Pass::BACKGROUND_QUERY);
  if (!stored || stored->stage == QUERY_FINISHED) return;
  Query_Walk walk{.query = {}, .top_pack = stored->start_pack, .owner = owner, .slot = slot};
  if (Read_Query_Record(walk.query, slot) != DB_OK) return;
  if (threaded) {
    Start_Query_Thread(walk);
  } else {
    // Set before the walk so that it is not cut short by half a ring: this one walk covers
    // everything back to the pack after the start, and then finishes the query. A worker instead
    // finds the stage unchanged and moves it on by one.
    stored->stage = QUERY_HALF_SEARCHED;
    Run_Query_Limited(walk);
  }
}

}  // namespace karvelon

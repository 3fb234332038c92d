/*
 * Runs a stored query's search on the calling thread while a Held_Object keeps its slot. Each
 * function first asks whether the owner still has the query; if not, the outcome is npacks, an
 * empty estimate or no notice.
 */
#include "search/stored/searches.h"

#include <algorithm>

#include "platform/registration.h"
#include "search/objects/held_object.h"
#include "search/stored/queries.h"
#include "storage/files/config.h"

namespace karvelon {
namespace {

// A stage is half a ring.
Query_Stage Stage_After(int packs_walked) {
  // With 9 packs half is 4: 3 walked packs give 0, 4 give 1 and 9 give 2, capped at
  // QUERY_FINISHED.
  const int half = npacks / 2;
  if (half == 0) return QUERY_FINISHED;
  return static_cast<Query_Stage>(std::min<int>(packs_walked / half, QUERY_FINISHED));
}

}  // namespace

u16 Find_First_Query_Hit(const QUERY& query, u16 owner, u16 slot, STORY_BMS& stories) {
  const Gate_Pass pass;
  {
    const Held_Object stored(Query_Slots, slot, owner);
    if (!stored) return npacks;
    for (int step = 0; step < npacks; ++step) {
      const u16 pack = Pack_Before(stored->start_pack, step);
      if (!Finds_New_Hits(query, pack, slot, stories)) continue;
      stored->stage = Stage_After(step + 1);
      if (QUERY_IDS.Holds(stored->restrict_id)) {
        Continue_Query(owner, QUERY_IDS.Slot_Of(stored->restrict_id), true);
      }
      return pack;
    }
    stored->stage = QUERY_FINISHED;
  }
  // The block above has ended the hold, because the flush within Delete_Query requires that its
  // caller holds no query.
  Delete_Query(owner, QUERY_IDS.Id_Of(slot));
  return npacks;
}

Count_Estimate Search_Query_Estimate(const Query_Walk& walk, STORY_ID* first_hit) {
  const Held_Object stored(Query_Slots, walk.slot, walk.owner);
  if (!stored) return {};
  Search_Query_Packs(walk, first_hit);
  return Estimate_Query_Counts(walk.slot);
}

void Search_Query_Notify(const Query_Walk& walk) {
  const Held_Object stored(Query_Slots, walk.slot, walk.owner);
  // Asked before the search, which may itself finish the query.
  if (stored && stored->stage == QUERY_FINISHED) {
    Notify_Object_Done(walk.owner, QUERY_IDS.Id_Of(walk.slot), Query_Total_Hits(walk.slot));
  }
  Search_Query_Packs(walk);
}

}  // namespace karvelon

/*
 * Keeps stored queries in a table of fixed slots, where `owner` tells whether a slot is taken.
 * Create_Query claims a slot under the table mutex and marks the chosen packs as not computed;
 * their counts come later. A query names its restriction by id alone, so Delete_Query first
 * completes the queries directly within the one that goes.
 */
#include "search/stored/queries.h"

#include "bitmaps/object_files.h"
#include "bitmaps/summaries.h"
#include "search/objects/held_object.h"
#include "search/objects/query_results.h"
#include "storage/files/config.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"

namespace karvelon {
namespace {

bool Is_Own_Query(u16 owner, Object_Id id) {
  return QUERY_IDS.Holds(id) && Is_Owner(owner, Query_Slots, QUERY_IDS.Slot_Of(id));
}

// The first object in a chain of restrictions that is not one of the owner's queries.
Object_Id End_Of_Chain(u16 owner, Object_Id id) {
  while (Is_Own_Query(owner, id)) id = Query_Slots[QUERY_IDS.Slot_Of(id)].restrict_id;
  // The walk ends because Create_Query lets no circle form. Say a query in slot 1 lies within a
  // deleted one of slot 0: a new query for slot 0 within it would lead back to itself, and is
  // refused.
  return id;
}

void Take_Slot(QUERY_SLOT& stored, u16 owner, Object_Id restrict_id, const PACK_BMS& packs) {
  const Lock lock(stored.mutex);
  const Lock no_readers(stored.reuse_mutex);
  ++stored.generation;
  stored.stage = QUERY_NEW;
  stored.start_pack = CURPACK.cur_packid;
  stored.restrict_id = restrict_id;
  for (u16 pack = 0; pack < npacks; ++pack) {
    // A pack that is not to be searched gets a known count of 0, so the flush does not compute it.
    Publish_Summary(stored.sums[pack], {Bms_Test(packs, pack) ? NOT_COMPUTED : u16{0}, {}});
  }
  // Set last, since this is what makes the slot count as taken.
  stored.owner = owner;
}

void Free_Slot(u16 owner, u16 slot) {
  const Lock table(Query_Table_Mutex);
  if (const Held_Object stored(Query_Slots, slot, owner); stored) stored->owner = NONE;
}

}  // namespace

int Create_Query(const QUERY& query, u16 owner, Object_Id restrict_id, const PACK_BMS& packs) {
  const Gate_Pass pass;
  const Lock table(Query_Table_Mutex);
  if (owner >= MAX_USERS) return DB_OUT_OF_RANGE;
  if (QUERY_IDS.Holds(restrict_id) && !Is_Own_Query(owner, restrict_id)) return DB_OUT_OF_RANGE;

  u16 slot = 0;
  while (slot < MAX_QUERIES && Query_Slots[slot].owner != NONE) ++slot;
  if (slot == MAX_QUERIES) return DB_TABLE_FULL;
  // A query keeps the id of its restriction after that is deleted, so this would close a circle.
  if (End_Of_Chain(owner, restrict_id) == QUERY_IDS.Id_Of(slot)) return DB_OUT_OF_RANGE;

  // Written before the slot is taken, so that a failed write leaves it free.
  if (const int rc = Write_Query_Record(query, slot)) return rc;
  Take_Slot(Query_Slots[slot], owner, restrict_id, packs);
  return slot;
}

void Flush_Dependent_Queries(u16 owner, Object_Id id) {
  for (u16 slot = 0; slot < MAX_QUERIES; ++slot) {
    if (Query_Slots[slot].restrict_id != id || !Is_Owner(owner, Query_Slots, slot)) continue;
    const Held_Object stored(Query_Slots, slot, owner, Gate_Pass::BACKGROUND_QUERY);
    if (!stored) continue;
    Continue_Query(owner, slot, false);
    // That leaves out the start pack, and all of a query that counted as finished.
    for (u16 pack = 0; pack < npacks; ++pack) {
      if (Read_Count(stored->sums[pack]) == NOT_COMPUTED) Get_Query_Bitmap(pack, owner, slot);
    }
  }
}

void Delete_Query(u16 owner, Object_Id id) {
  if (!QUERY_IDS.Holds(id)) return;
  const Gate_Pass pass;
  Flush_Dependent_Queries(owner, id);
  Free_Slot(owner, QUERY_IDS.Slot_Of(id));
}

void Delete_Owner_Queries(u16 owner) {
  const Gate_Pass pass;
  const Lock table(Query_Table_Mutex);
  // Free_Slot locks the table mutex again, so its holder must be able to lock it twice. Nothing is
  // flushed, as queries within these have the same owner and go too.
  for (u16 slot = 0; slot < MAX_QUERIES; ++slot) Free_Slot(owner, slot);
}

}  // namespace karvelon

/*
 * Turns an object's number into its stories in one pack, or into the set of packs worth looking
 * at. Get_Object_Bitmap serves folders and readable stories directly; for the rest it fetches the
 * set through the object's owner and cuts it down to what the user may read. Get_Object_Pack_Set
 * loads no bitmap and goes by the counts in the tables that Summaries_Of picks.
 */
#include "search/objects/object_bitmap.h"

#include "bitmaps/owner_bitmaps.h"
#include "bitmaps/summaries.h"
#include "search/objects/held_object.h"
#include "search/objects/query_results.h"
#include "search/objects/view_results.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "storage/tables/users.h"

namespace karvelon {
namespace {

// The stories of an object that has an owner, whatever feeds that owner may read.
int Get_Owned_Stories(Object_Id id, u16 pack, u16 user, STORY_BMS& out) {
  if (id == ALL_ALERTS) return Get_Ualert_Bms(pack, user, out);
  if (PROFILE_IDS.Holds(id)) {
    const u16 profile = PROFILE_IDS.Slot_Of(id);
    // A refused profile falls out of the chain to DB_OUT_OF_RANGE at the end, just as an unknown
    // number does.
    if (profile == 0 || ProfileMap[profile] == user) return Get_Profile_Bms(pack, profile, out);
  } else if (COMBINED_VIEW_IDS.Holds(id)) {
    const u16 slot = COMBINED_VIEW_IDS.Slot_Of(id);
    // Slot 0 passes without an owner test. For a user who does not own it, the view code then
    // gives DB_OK and an empty bitmap.
    if (slot == 0 || Is_Owner(user, Cview_Table.records, slot)) {
      return Get_Combined_View_Bms(pack, slot, user, out);
    }
  } else if (SOURCE_VIEW_IDS.Holds(id)) {
    const u16 slot = SOURCE_VIEW_IDS.Slot_Of(id);
    if (slot == 0 || Is_Owner(user, Sview_Table.records, slot)) {
      return Get_Source_View_Bms(pack, slot, user, out);
    }
  } else if (QUERY_IDS.Holds(id) && Is_Owner(user, Query_Slots, QUERY_IDS.Slot_Of(id))) {
    out = Get_Query_Bitmap(pack, user, QUERY_IDS.Slot_Of(id));
    return DB_OK;
  }
  return DB_OUT_OF_RANGE;
}

std::span<const BMS_SUM> Summaries_Of(Object_Id id, u16 user) {
  if (PROFILE_IDS.Holds(id)) return Prf_Knt[PROFILE_IDS.Slot_Of(id)];
  if (COMBINED_VIEW_IDS.Holds(id)) return Cview_Table.records[COMBINED_VIEW_IDS.Slot_Of(id)].sums;
  if (SOURCE_VIEW_IDS.Holds(id)) return Sview_Table.records[SOURCE_VIEW_IDS.Slot_Of(id)].sums;
  if (QUERY_IDS.Holds(id)) return Query_Slots[QUERY_IDS.Slot_Of(id)].sums;
  // Only the tables below are indexed by user, so the slot objects above are served whatever the
  // user number is.
  if (user >= MAX_USERS) return {};
  switch (id) {
    case READABLE_STORIES: return User_Knt[user];
    case ALL_ALERTS: return Ualert_Knt[user];
    case ALL_FOLDERS: return Fold_Knt[user];
    default: return {};
  }
}

}  // namespace

int Get_Object_Bitmap(Object_Id id, u16 pack, u16 user, STORY_BMS& out) {
  out = {};
  if (pack >= npacks || user >= MAX_USERS) return DB_OUT_OF_RANGE;
  const Gate_Pass pass;
  if (id == ALL_FOLDERS) return Get_Folder_Bms(pack, user, out);
  if (id == READABLE_STORIES) return Get_User_Bms(pack, user, out);

  STORY_BMS readable;
  if (const int rc = Get_User_Bms(pack, user, readable)) return rc;
  if (const int rc = Get_Owned_Stories(id, pack, user, out)) return rc;
  // A stored view may hold stories that its owner could read when it was computed but may not read
  // now, so the user's present rights are applied last.
  Bms_And(out, readable);
  return DB_OK;
}

PACK_BMS Get_Object_Pack_Set(Object_Id id, u16 user) {
  const Gate_Pass pass;
  const std::span sums = Summaries_Of(id, user);
  PACK_BMS packs{};
  for (size_t pack = 0; pack < sums.size(); ++pack) {
    // NOT_COMPUTED is not 0 either, so a pack still to be computed stays in the set.
    Bms_Assign(packs, pack, pack == CURPACK.cur_packid || Read_Count(sums[pack]) != 0);
  }
  return packs;
}

}  // namespace karvelon

/*
 * Puts together the current pack's stories and a copied row of summaries, in which the current
 * pack's entry is worked out afresh from the bitmap.
 */
#include "search/pages/current_sets.h"

#include "bitmaps/summaries.h"
#include "search/objects/object_bitmap.h"
#include "storage/query_gate.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

Current_Set Current_Set_Of(Object_Id id, u16 user, Sum_Tables& counts, u16 row) {
  if (user >= MAX_USERS) return {};
  const Gate_Pass pass;
  // Held to the end, so that the pack number, story count, summaries and bitmap all describe the
  // same current pack.
  const Lock lock(CURPACK.Cur_Pack_Sem);
  Current_Set set{.pack = CURPACK.cur_packid,
                  .pack_stories = CURPACK.cur_hdr->stor,
                  .sums = Read_Summaries(counts[row])};
  if (Get_Object_Bitmap(id, set.pack, user, set.stories) == DB_OK) {
    set.sums[set.pack] = Bms_Summary(set.stories);
  } else {
    set.sums[set.pack].count = 0;
  }
  return set;
}

}  // namespace

Current_Set Get_User_Pack_Bitmap(u16 user) {
  return Current_Set_Of(READABLE_STORIES, user, User_Knt, user);
}

Current_Set Get_Alert_Bitmap(u16 user, u16 profile) {
  // The check also guards the row: a profile number indexes Prf_Knt only when it is below
  // MAX_PROFILES.
  if (profile >= MAX_PROFILES) return Current_Set_Of(ALL_ALERTS, user, Ualert_Knt, user);
  return Current_Set_Of(PROFILE_IDS.Id_Of(profile), user, Prf_Knt, profile);
}

}  // namespace karvelon

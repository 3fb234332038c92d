/*
 * Clears a profile's bitmaps and count, and recomputes a user's alerts in one pack from the
 * profiles on that user's list.
 */
#include "bitmaps/sync/profile_changes.h"

#include "bitmaps/owner_bitmaps.h"
#include "bitmaps/sync/clear_owner.h"
#include "storage/tables/users.h"

namespace karvelon {

int Clear_Prfknt(u16 profile) {
  return Clear_Owner({PROFILE_SETS, Prf_Knt}, profile, CURPACK.palert_bms[profile]);
}

int GenAPrfBMS(u16 pack, u16 user) {
  STORY_BMS alerts{};
  for (const u16 profile : User_Prf_List[user]) {
    if (profile == NONE) continue;
    STORY_BMS hits;
    if (const int rc = Read_Profile_Bms_List(pack, {&profile, 1}, {&hits, 1})) return rc;
    Bms_Or(alerts, hits);
  }
  // The count and the stored bitmap are both made after this mask, so they agree.
  Bms_And(alerts, Pack_Hdrs[pack].livebms);
  Ualert_Knt[user][pack] = Bms_Summary(alerts);
  return Write_Ualert_Bms(pack, user, alerts);
}

}  // namespace karvelon

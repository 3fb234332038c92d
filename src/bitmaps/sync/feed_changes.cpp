#include "bitmaps/sync/feed_changes.h"

#include <algorithm>

#include "bitmaps/owner_bitmaps.h"
#include "bitmaps/sync/clear_owner.h"
#include "bitmaps/user_maps.h"
#include "platform/shared_segments.h"
#include "storage/files/transfer.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

constexpr u16 GROUP_USERS = 8;
using Group_Bitmaps = std::array<STORY_BMS, GROUP_USERS>;

bool Group_Has_Changed(u16 first, const User_Rights& live) {
  return !std::ranges::equal(std::span(live).subspan(first, GROUP_USERS),
                             std::span(UserBMF).subspan(first, GROUP_USERS));
}

int Store_Group(u16 pack, u16 first, const Group_Bitmaps& group) {
  const Region place = USER_SETS.Bitmaps(pack).Items<STORY_BMS>(first, GROUP_USERS);
  Backup_Failure backup;
  if (const int rc = backup.Of_Main(Write_Pack_Part(pack, place, Bytes_Of(group)))) return rc;
  if (first == 0) User0_Bms[pack] = group[0];
  for (u16 i = 0; i < GROUP_USERS; ++i) {
    User_Knt[first + i][pack] = Bms_Summary(group[i]);
    if (const int rc = Recount_User_Alerts(pack, first + i, group[i])) return rc;
  }
  return backup.First();
}

// A group whose bitmaps stay as they are has its users' counts taken again where they could read a
// changed slot, so that each count is that of its live bitmap. That is done again in an open that
// repeats the change, which may find the live stories narrowed already.
int Recount_Group(u16 pack, u16 first, u32 changed_slots) {
  for (u16 user = first; user < first + GROUP_USERS; ++user) {
    if ((UserBMF[user] & changed_slots) == 0) continue;
    STORY_BMS readable;
    if (const int rc = Get_User_Bms(pack, user, readable)) return rc;
  }
  return DB_OK;
}

// The feed map file, once written, has no later open narrow the live stories again, nor rebuild the
// users' bitmaps: so each copy has them on its disk before that. The header goes last, and its sync
// brings the pack's new bitmaps along. It is written even when it has not changed, since an open
// that repeats the change after a kill may find Main's narrowed and the Backup's not.
int Store_Header(u16 pack) {
  if (const int rc = Write_Mark(pack, Copy::Main)) return rc;
  if (!Backup_On) return DB_OK;
  const Backup_Writes_For charge(pack);
  return Write_Mark(pack, Copy::Backup);
}

}  // namespace

int Update_Feed(u32& changed_slots) {
  changed_slots = 0;
  Backup_Failure backup;
  for (u16 slot = 0; slot < Live_FeedIdMap.size(); ++slot) {
    const u8 feed = Live_FeedIdMap[slot];
    if (feed == FeedIdMap[slot]) continue;
    if (const int rc = backup.Of_Main(Clear_Feed_Slot(slot))) return rc;
    if (FeedIdMap[slot] != 0) Unmap_Feed(slot, FeedIdMap[slot]);
    if (feed != 0) Map_Feed(slot, feed);
    changed_slots |= 1U << slot;
  }
  return backup.First();
}

int Clear_Feed_Slot(u16 slot) {
  return Clear_Owner({FEED_SETS, Feed_Knt}, slot, CURPACK.src_bms[slot]);
}

User_Set Find_Changed_Users(u32 changed_slots, const User_Rights& live) {
  User_Set users{};
  for (u16 user = 0; user < MAX_USERS; ++user) {
    Bms_Assign(users, user, live[user] != UserBMF[user] || (live[user] & changed_slots) != 0);
  }
  return users;
}

int Update_Userbms(u16 pack, const User_Rights& live, u32 changed_slots) {
  Feed_Bitmaps feed_bms;
  if (const int rc = Read_Feed_Bms_All(pack, feed_bms)) return rc;
  const u32 counted = Counted_Feeds(pack);
  STORY_BMS& live_stories = Pack_Hdrs[pack].livebms;
  Bms_And(live_stories, Union_Of(feed_bms, counted));

  Backup_Failure backup;
  for (u16 first = 0; first < MAX_USERS; first += GROUP_USERS) {
    if (!Group_Has_Changed(first, live)) {
      if (const int rc = Recount_Group(pack, first, changed_slots)) return rc;
      continue;
    }
    Group_Bitmaps group;
    for (u16 i = 0; i < GROUP_USERS; ++i) {
      group[i] = Readable_Stories(feed_bms, counted, live[first + i]);
      Bms_And(group[i], live_stories);
    }
    if (const int rc = backup.Of_Main(Store_Group(pack, first, group))) return rc;
  }
  if (const int rc = backup.Of_Main(Store_Header(pack))) return rc;
  return backup.First();
}

int Recount_User_Alerts(u16 pack, u16 user, const STORY_BMS& readable) {
  STORY_BMS alerts;
  for (const u16 profile : User_Prf_List[user]) {
    if (profile == NONE || Prf_Knt[profile][pack].count == 0) continue;
    if (const int rc = Get_Profile_Bms(pack, profile, alerts)) return rc;
    Prf_Knt[profile][pack] = Bms_Summary(alerts);
  }
  if (const int rc = Get_Ualert_Bms(pack, user, alerts)) {
    Ualert_Knt[user][pack].count = 0;
    return rc;
  }
  Bms_And(alerts, readable);
  Ualert_Knt[user][pack] = Bms_Summary(alerts);
  return DB_OK;
}

}  // namespace karvelon

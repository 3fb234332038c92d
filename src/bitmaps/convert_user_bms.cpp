#include "bitmaps/convert_user_bms.h"

#include <algorithm>

#include "bitmaps/object_files.h"
#include "bitmaps/owner_bitmaps.h"
#include "bitmaps/view_rules.h"
#include "platform/host/clock.h"
#include "platform/host/console.h"
#include "storage/files/transfer.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "storage/tables/users.h"

namespace karvelon {
namespace {

// The closing pack, and the work done on it as the progress lines count it.
struct Conversion {
  u16 pack;
  const STORY_BMS& live;
  u32 counted_feeds = 0;
  u16 combined = 0;    // operations on two bitmaps
  u16 summarised = 0;  // summaries of users and their profiles
};

void Settle_Feeds(Conversion& run) {
  for (u16 slot = 0; slot < MAX_FEEDS; ++slot) {
    Bms_And(CURPACK.src_bms[slot], run.live);
    Feed_Knt[slot][run.pack] = Bms_Summary(CURPACK.src_bms[slot]);
  }
  run.counted_feeds = Counted_Feeds(run.pack);
}

// ---- Users

STORY_BMS Alerts_Of(Conversion& run, u16 user) {
  STORY_BMS alerts{};
  for (const u16 profile : User_Prf_List[user]) {
    if (profile == NONE) continue;
    Bms_Or(alerts, CURPACK.palert_bms[profile]);
    ++run.combined;
  }
  return alerts;
}

BMS_SUM Summary_Within(Conversion& run, STORY_BMS alerts, const STORY_BMS& readable) {
  Bms_And(alerts, readable);
  ++run.combined;
  ++run.summarised;
  return Bms_Summary(alerts);
}

// Gives the user's readable stories. Alerts are counted only as far as the user may read them.
STORY_BMS Settle_User(Conversion& run, u16 user) {
  const u32 rights = UserBMF[user];
  STORY_BMS readable{};
  if (rights != 0) {
    readable = Readable_Stories(CURPACK.src_bms, run.counted_feeds, rights);
    run.combined += std::popcount(run.counted_feeds & ~rights);
  }
  User_Knt[user][run.pack] = Bms_Summary(readable);
  ++run.summarised;
  if (user == 0) User0_Bms[run.pack] = readable;

  for (const u16 profile : User_Prf_List[user]) {
    if (profile == NONE) continue;
    Prf_Knt[profile][run.pack] = Summary_Within(run, CURPACK.palert_bms[profile], readable);
  }
  Ualert_Knt[user][run.pack] = Summary_Within(run, Alerts_Of(run, user), readable);
  return readable;
}

// What is stored ignores the user's rights, which may change while the pack is in the ring.
STORY_BMS Live_Alerts_Of(Conversion& run, u16 user) {
  STORY_BMS alerts = Alerts_Of(run, user);
  Bms_And(alerts, run.live);
  ++run.combined;
  return alerts;
}

// The counts are settled as the bitmaps are made, so a failing Backup stops neither.
int Write_Each_User(Conversion& run, Owner_Kind kind, STORY_BMS (*bitmap_of)(Conversion&, u16)) {
  Backup_Failure backup;
  const std::span work(Convert_Bms_Work);
  for (size_t first = 0; first < MAX_USERS; first += work.size()) {
    for (size_t i = 0; i < work.size(); ++i) work[i] = bitmap_of(run, first + i);
    const Region place = kind.Bitmaps(run.pack).Items<STORY_BMS>(first, work.size());
    if (const int rc = backup.Of_Main(Write_Region(place, Bytes_Of(work), Copies::Both))) return rc;
  }
  return backup.First();
}

int Convert_Users(Conversion& run) {
  const int rc = Write_Each_User(run, USER_SETS, Settle_User);
  // Every user may ask for profile 0, so no one's rights limit its count.
  Prf_Knt[0][run.pack] = Bms_Summary(CURPACK.palert_bms[0]);
  return rc;
}

int Convert_Alerts(Conversion& run) { return Write_Each_User(run, UALERT_SETS, Live_Alerts_Of); }

// ---- Views

void Summarise_View(const Conversion& run, Stored_Object& view, const STORY_BMS& stories) {
  view.sums[run.pack] = Bms_Summary(stories);
  view.sums[Pack_After(run.pack)].count = NOT_COMPUTED;
}

// Both compute a view that has an owner, and tell whether there is a bitmap to store.
bool Settle_View(Conversion& run, COMBINED_VIEW& view, STORY_BMS& stories) {
  if (view.used_groups == 0) return false;
  std::array<STORY_BMS, MAX_VIEW_MEMBERS> member_bms;
  for (u16 m = 0; m < view.member_count; ++m) member_bms[m] = CURPACK.palert_bms[view.members[m]];
  stories = run.live;
  Apply_Combined_View(view, member_bms, stories);
  Summarise_View(run, view, stories);
  const u32 members = (1U << view.member_count) - 1;
  Bms_For_Each(Bytes_Of(view.used_groups), [&](u16 group) {
    run.combined += std::popcount(view.group_masks[group] & members) + 1;
  });
  return true;
}

bool Settle_View(Conversion& run, SOURCE_VIEW& view, STORY_BMS& stories) {
  stories = run.live;
  Apply_Source_View(view, CURPACK.src_bms, stories);
  Summarise_View(run, view, stories);
  run.combined += std::popcount(view.feed_mask);
  return view.feed_mask != 0;
}

// The closed gate keeps out whoever could read or change a view, so no view's mutex is taken.
template <class View>
int Convert_Views(Conversion& run, VIEW_TABLE<View>& table, auto write_run) {
  if (table.in_use == 0) return DB_OK;
  const std::span work(Convert_Bms_Work);
  for (size_t first = 0; first < MAX_VIEWS; first += work.size()) {
    std::ranges::fill(work, STORY_BMS{});
    bool to_store = false;
    for (size_t i = 0; i < work.size(); ++i) {
      View& view = table.records[first + i];
      if (view.owner != NONE && Settle_View(run, view, work[i])) to_store = true;
    }
    if (const int rc = to_store ? write_run(run.pack, first, work) : DB_OK) return rc;
  }
  return DB_OK;
}

int Convert_Combined_Views(Conversion& run) {
  return Convert_Views(run, Cview_Table, Write_Combined_View_Run);
}

int Convert_Source_Views(Conversion& run) {
  return Convert_Views(run, Sview_Table, Write_Source_View_Run);
}

}  // namespace

int Convert_UserBMS() {
  Conversion run{.pack = CURPACK.cur_packid, .live = CURPACK.cur_hdr->livebms};
  Settle_Feeds(run);
  Backup_Failure backup;
  for (const auto phase :
       {Convert_Users, Convert_Alerts, Convert_Combined_Views, Convert_Source_Views}) {
    const u32 start = Get_Ms_Count();
    if (const int rc = backup.Of_Main(phase(run))) return rc;
    Print("Convert_UserBMS[knt_bm=%u, knt_gen=%u] (%u secs)\n", run.combined, run.summarised,
          Seconds_Since(start));
  }
  return backup.First();
}

}  // namespace karvelon

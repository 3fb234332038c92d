#include "bitmaps/sync/sync_user_data.h"

#include <algorithm>

#include "bitmaps/count_files.h"
#include "bitmaps/sync/feed_changes.h"
#include "bitmaps/sync/profile_changes.h"
#include "bitmaps/user_maps.h"
#include "platform/host/console.h"
#include "platform/log.h"
#include "platform/shared_segments.h"
#include "storage/files/config.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"

namespace karvelon {
namespace {

void Warn(const std::string& text) { Log_Msg(text, "Warning"); }

void Warn_On_Failure(const std::string& step, int rc) {
  if (rc != DB_OK) Warn(Format("%s Failed <rc=%d>", step.c_str(), rc));
}

// Oldest first.
void For_Each_Closed_Pack(auto visit) {
  for (int steps = 1; steps < npacks; ++steps) visit(Pack_After(CURPACK.cur_packid, steps));
}

// Once a map file is replaced no later open sees the change again, so everything that the change
// caused has to reach the disk before it.
int Commit(int (*write_map)()) {
  if (const int rc = Sync_Db_Files()) return rc;
  return write_map();
}

// One copy serves all steps. Otherwise a change that came in half way could be stored in the map
// file without the bitmaps having followed it.
User_Rights Live_Rights() {
  User_Rights rights = UserBMF;
  std::ranges::copy(Shared_UserBMF, rights.begin());
  return rights;
}

// Of the feed steps only a feed map that is not stored fails: with the old codes in the file, the
// next open would clear the same slots again, and with them the stories stored under the new feeds
// in between.
int Sync_Feeds() {
  u32 changed_slots = 0;
  if (const int rc = Update_Feed(changed_slots)) Warn(Format("Update_Feed() failed <rc=%d>", rc));
  const User_Rights live = Live_Rights();
  if (changed_slots == 0 && Find_Changed_Users(changed_slots, live) == User_Set{}) {
    Log_Msg("User Feed Data in-sync", "Info");
    return DB_OK;
  }
  For_Each_Closed_Pack([&](u16 pack) {
    if (const int rc = Update_Userbms(pack, live)) {
      Warn(Format("Update_Userbms(packid=%u) failed <rc=%d>", pack, rc));
    }
  });
  UserBMF = live;
  Warn_On_Failure("Fwrite_Kntsbms()", Fwrite_Kntsbms());
  Warn_On_Failure("Fwrite_Kntpbms()", Fwrite_Kntpbms());
  if (const int rc = Commit(Fwrite_UserFeed)) {
    Warn(Format("Fwrite_UserFeed() Failed <rc=%d>", rc));
    return Fail(rc);
  }
  return DB_OK;
}

// Tells whether any profile changed hands. A new owner gets it empty, so only the former owners'
// alerts change.
bool Hand_Over_Profiles(User_Set& former_owners) {
  bool changed = false;
  for (u16 profile = 0; profile < Shared_ProfileMap.size(); ++profile) {
    const u16 owner = Owner_Or_None(Shared_ProfileMap[profile]);
    const u16 former = ProfileMap[profile];
    if (owner == former) continue;
    Warn_On_Failure(Format("Clear_Prfknt(%u)", profile), Clear_Prfknt(profile));
    if (former != NONE) {
      Bms_Set(former_owners, former);
      Unmap_Profile(profile);
    }
    if (owner != NONE) Map_Profile(owner, profile);
    Stamp_Profile_Time(profile, owner != NONE);
    changed = true;
  }
  return changed;
}

void Rebuild_Alerts(u16 user) {
  For_Each_Closed_Pack([&](u16 pack) {
    if (const int rc = GenAPrfBMS(pack, user)) {
      Warn(Format("GenAPrfBMS(user=%u,packid=%u) failed (rc=%d)", user, pack, rc));
    }
  });
  Warn_On_Failure(Format("Fwrite_Aprfknt(userid=%u)", user), Fwrite_Aprfknt(user));
}

int Sync_Profiles() {
  User_Set former_owners{};
  if (!Hand_Over_Profiles(former_owners)) return DB_OK;
  Print("Synchronizing User Profiles\n");
  if (const int rc = Fwrite_Prfinfo()) {
    Log_Error(Format("Fwrite_Prfinfo() failed <rc=%d>", rc));
    return Fail(rc);
  }
  Bms_For_Each(former_owners, Rebuild_Alerts);
  // As with the feed map: the next open would empty the same profiles again.
  if (const int rc = Commit(Fwrite_UserPrf)) {
    Warn(Format("Fwrite_UserPrf() Failed <rc=%d>", rc));
    return Fail(rc);
  }
  return DB_OK;
}

}  // namespace

int Sync_User_Data() {
  Print("Sunchronising User Data\n");
  if (const int rc = Sync_Feeds()) return rc;
  return Sync_Profiles();
}

}  // namespace karvelon

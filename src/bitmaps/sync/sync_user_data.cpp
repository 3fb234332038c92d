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

int Warn_On_Failure(const std::string& step, int rc) {
  if (rc != DB_OK) Warn(Format("%s Failed <rc=%d>", step.c_str(), rc));
  return rc;
}

// Oldest first.
void For_Each_Closed_Pack(auto visit) {
  for (int steps = 1; steps < npacks; ++steps) visit(Pack_After(CURPACK.cur_packid, steps));
}

// The first failure of Main's in a phase. One of the Backup's costs Main nothing: the packs whose
// bitmaps the Backup missed are disowned there as they are written.
struct Main_Failure {
  int first = DB_OK;

  void Note(int rc) {
    if (first == DB_OK && rc != DB_OK && !Is_Backup_Failure(rc)) first = rc;
  }
};

// Once a map file is replaced no later open sees the change again, so everything that the change
// caused has to be on Main's disk before it. A phase that Main has not finished keeps the former
// file and fails the open, and the next open does the phase again.
int Commit(const Main_Failure& main, const char* map_file, int (*write_map)(), const char* writer) {
  int rc = main.first;
  if (rc != DB_OK) Log_Error(Format("%s is left as it was, since Main missed a step", map_file));
  if (rc == DB_OK) rc = Sync_Db_Files();
  if (rc == DB_OK) rc = write_map();
  if (rc == DB_OK) return DB_OK;
  Warn(Format("%s Failed <rc=%d>", writer, rc));
  return Fail(rc);
}

// One copy serves all steps. Otherwise a change that came in half way could be stored in the map
// file without the bitmaps having followed it.
User_Rights Live_Rights() {
  User_Rights rights = UserBMF;
  std::ranges::copy(Shared_UserBMF, rights.begin());
  return rights;
}

// With the old codes in the feed map file the next open clears the same slots again, and with them
// the stories stored under the new feeds in between: so an open that leaves the file as it was
// fails, and stores nothing meanwhile.
int Sync_Feeds() {
  Main_Failure main;
  u32 changed_slots = 0;
  if (const int rc = Update_Feed(changed_slots)) {
    Warn(Format("Update_Feed() failed <rc=%d>", rc));
    main.Note(rc);
  }
  const User_Rights live = Live_Rights();
  if (main.first == DB_OK && changed_slots == 0 &&
      Find_Changed_Users(changed_slots, live) == User_Set{}) {
    Log_Msg("User Feed Data in-sync", "Info");
    return DB_OK;
  }
  For_Each_Closed_Pack([&](u16 pack) {
    if (const int rc = Update_Userbms(pack, live, changed_slots)) {
      Warn(Format("Update_Userbms(packid=%u) failed <rc=%d>", pack, rc));
      main.Note(rc);
    }
  });
  UserBMF = live;
  main.Note(Warn_On_Failure("Fwrite_Kntsbms()", Fwrite_Kntsbms()));
  main.Note(Warn_On_Failure("Fwrite_Kntpbms()", Fwrite_Kntpbms()));
  return Commit(main, FEED_MAP_FILE, Fwrite_UserFeed, "Fwrite_UserFeed()");
}

// Tells whether any profile changed hands. A new owner gets it empty, so only the former owners'
// alerts change.
bool Hand_Over_Profiles(User_Set& former_owners, Main_Failure& main) {
  bool changed = false;
  for (u16 profile = 0; profile < Shared_ProfileMap.size(); ++profile) {
    const u16 owner = Owner_Or_None(Shared_ProfileMap[profile]);
    const u16 former = ProfileMap[profile];
    if (owner == former) continue;
    main.Note(Warn_On_Failure(Format("Clear_Prfknt(%u)", profile), Clear_Prfknt(profile)));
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

void Rebuild_Alerts(u16 user, Main_Failure& main) {
  For_Each_Closed_Pack([&](u16 pack) {
    if (const int rc = GenAPrfBMS(pack, user)) {
      Warn(Format("GenAPrfBMS(user=%u,packid=%u) failed (rc=%d)", user, pack, rc));
      main.Note(rc);
    }
  });
  main.Note(Warn_On_Failure(Format("Fwrite_Aprfknt(userid=%u)", user), Fwrite_Aprfknt(user)));
}

// As with the feed map: the next open would empty the same profiles again.
int Sync_Profiles() {
  Main_Failure main;
  User_Set former_owners{};
  if (!Hand_Over_Profiles(former_owners, main)) return DB_OK;
  Print("Synchronizing User Profiles\n");
  if (const int rc = Fwrite_Prfinfo(); rc != DB_OK) {
    if (!Is_Backup_Failure(rc)) {
      Log_Error(Format("Fwrite_Prfinfo() failed <rc=%d>", rc));
      return Fail(rc);
    }
    Warn(Format("Fwrite_Prfinfo() failed <rc=%d>", rc));
  }
  Bms_For_Each(former_owners, [&](u16 user) { Rebuild_Alerts(user, main); });
  return Commit(main, PROFILE_MAP_FILE, Fwrite_UserPrf, "Fwrite_UserPrf()");
}

}  // namespace

int Sync_User_Data() {
  Print("Sunchronising User Data\n");
  if (const int rc = Sync_Feeds()) return rc;
  return Sync_Profiles();
}

}  // namespace karvelon

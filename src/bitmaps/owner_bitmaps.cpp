/*
 * Gives and stores the story bitmaps of feeds, profiles, users and folders. Folders apart, the
 * current pack is answered from CURPACK and leaves the summaries alone. For a closed pack the
 * owner's count decides whether the file is read, and a refreshed count can fall to 0, which ends
 * the reading. The mask functions at the end tell which feeds count and what a user may read of
 * them.
 */
#include "bitmaps/owner_bitmaps.h"

#include "bitmaps/summaries.h"
#include "storage/files/transfer.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "storage/tables/users.h"

namespace karvelon {
namespace {

bool Is_Current(u16 pack) { return pack == CURPACK.cur_packid; }

void Keep_Live(u16 pack, STORY_BMS& bms) { Bms_And(bms, Pack_Hdrs[pack].livebms); }

// Where the count is 0 the file may hold a former owner's bitmap, or a former pack's.
int Read_If_Counted(Region place, const BMS_SUM& sum, STORY_BMS& out) {
  if (Read_Count(sum) != 0) return Read_Bitmap(Db_Files[place.file], place.offset, out);
  out = {};
  return DB_OK;
}

int Read_And_Refresh(Region place, BMS_SUM& sum, const STORY_BMS* live, STORY_BMS& out) {
  out = {};
  if (Read_Count(sum) == 0) return DB_OK;
  if (const int rc = Read_Bitmap(Db_Files[place.file], place.offset, out)) return rc;
  if (live != nullptr) Bms_And(out, *live);
  Publish_Summary(sum, Bms_Summary(out));
  return DB_OK;
}

int Write_Bitmap(u16 pack, Region place, BMS_SUM& sum, const STORY_BMS& bms) {
  const int rc = Write_Pack_Part(pack, place, bms);
  // A failed write may leave a mixed bitmap in the file; with the count at 0 the getters no longer
  // read it.
  if (rc == DB_WRITE_FAILED) Publish_Count(sum, 0);
  return rc;
}

}  // namespace

int Get_User_Bms(u16 pack, u16 user, STORY_BMS& out) {
  if (Is_Current(pack)) {
    out = Union_Of(CURPACK.src_bms, UserBMF[user] & Counted_Feeds(pack));
    Keep_Live(pack, out);
    return DB_OK;
  }
  BMS_SUM& sum = User_Knt[user][pack];
  // Users with the same rights as user 0 share the bitmap kept in memory, whatever their own count
  // says. User 0 always comes this way. The result still goes into the user's own summary below.
  if (UserBMF[user] == UserBMF[0]) {
    out = Read_Count(User_Knt[0][pack]) != 0 ? User0_Bms[pack] : STORY_BMS{};
  } else if (const int rc = Read_If_Counted(USER_SETS.Bitmap(pack, user), sum, out)) {
    return rc;
  }
  Keep_Live(pack, out);
  Publish_Summary(sum, Bms_Summary(out));
  return DB_OK;
}

int Get_Ualert_Bms(u16 pack, u16 user, STORY_BMS& out) {
  if (!Is_Current(pack)) {
    return Read_And_Refresh(UALERT_SETS.Bitmap(pack, user), Ualert_Knt[user][pack],
                            &Pack_Hdrs[pack].livebms, out);
  }
  out = {};
  for (const u16 profile : User_Prf_List[user]) {
    if (profile != NONE) Bms_Or(out, CURPACK.palert_bms[profile]);
  }
  Keep_Live(pack, out);
  return DB_OK;
}

int Get_Profile_Bms(u16 pack, u16 profile, STORY_BMS& out) {
  if (!Is_Current(pack) && profile != 0) {
    return Read_And_Refresh(PROFILE_SETS.Bitmap(pack, profile), Prf_Knt[profile][pack],
                            &Pack_Hdrs[pack].livebms, out);
  }
  // A failed read leaves `out` empty, so narrowing it before returning the error does no harm.
  const int rc = Read_Profile_Bms_List(pack, {&profile, 1}, {&out, 1});
  Keep_Live(pack, out);
  return rc;
}

int Get_Folder_Bms(u16 pack, u16 user, STORY_BMS& out) {
  return Read_And_Refresh(FOLDER_SETS.Bitmap(pack, user), Fold_Knt[user][pack], nullptr, out);
}

int Read_Feed_Bms_All(u16 pack, Feed_Bitmaps& out) {
  if (!Is_Current(pack)) return Read_Region(FEED_SETS.Bitmaps(pack), Bytes_Of(out));
  std::ranges::copy(CURPACK.src_bms, out.begin());
  return DB_OK;
}

int Read_Profile_Bms_List(u16 pack, std::span<const u16> profiles, std::span<STORY_BMS> out) {
  assert(profiles.size() <= out.size());
  if (Is_Current(pack)) {
    std::ranges::transform(profiles, out.begin(), [](u16 p) { return CURPACK.palert_bms[p]; });
    return DB_OK;
  }
  const Lock lock(Db_Files[PROFILE_SETS.Bitmaps(pack).file].mutex);
  for (size_t i = 0; i < profiles.size(); ++i) {
    const Region place = PROFILE_SETS.Bitmap(pack, profiles[i]);
    // On a failure the entries before this one are filled, and those after it are as the caller
    // left them.
    if (const int rc = Read_If_Counted(place, Prf_Knt[profiles[i]][pack], out[i])) return rc;
  }
  return DB_OK;
}

int Write_Profile_Bms(u16 pack, u16 profile, const STORY_BMS& bms) {
  if (Is_Current(pack)) return DB_OK;
  return Write_Bitmap(pack, PROFILE_SETS.Bitmap(pack, profile), Prf_Knt[profile][pack], bms);
}

int Write_Ualert_Bms(u16 pack, u16 user, const STORY_BMS& bms) {
  if (Is_Current(pack)) return DB_OK;
  return Write_Bitmap(pack, UALERT_SETS.Bitmap(pack, user), Ualert_Knt[user][pack], bms);
}

int Write_Folder_Bms(u16 pack, u16 user, const STORY_BMS& bms) {
  return Write_Bitmap(pack, FOLDER_SETS.Bitmap(pack, user), Fold_Knt[user][pack], bms);
}

STORY_BMS Union_Of(std::span<const STORY_BMS> bitmaps, u32 mask) {
  STORY_BMS all{};
  Bms_For_Each(Bytes_Of(mask), [&](u16 k) {
    // Mask bits past the end of the span are skipped.
    if (k < bitmaps.size()) Bms_Or(all, bitmaps[k]);
  });
  return all;
}

u32 Counted_Feeds(u16 pack) {
  u32 counted = 0;
  for (u16 slot = 0; slot < MAX_FEEDS; ++slot) {
    // Bit k stands for slot k, so counts in slots 0 and 3 give 9. Each count is read under its own
    // lock, so the mask is not one snapshot of the table.
    if (Read_Count(Feed_Knt[slot][pack]) != 0) counted |= 1U << slot;
  }
  return counted;
}

STORY_BMS Readable_Stories(std::span<const STORY_BMS> feed_bms, u32 counted, u32 rights) {
  STORY_BMS stories = Union_Of(feed_bms, counted & rights);
  // With `counted` 0b111 and `rights` 0b011, a story in feeds 1 and 2 is gathered above and
  // removed here. Uncounted slots are in neither mask, so a leftover bitmap can neither grant nor
  // deny.
  Bms_And_Not(stories, Union_Of(feed_bms, counted & ~rights));
  return stories;
}

}  // namespace karvelon

// The database's copies of the user tables, and the files in the current directory that keep them:
// "userdat.db" for FeedIdMap and UserBMF, and "userprf.db" for ProfileMap.
#pragma once

#include "storage/tables/users.h"

namespace karvelon {

inline constexpr const char* FEED_MAP_FILE = "userdat.db";
inline constexpr const char* PROFILE_MAP_FILE = "userprf.db";

// These log what went wrong, and give DB_OPEN_FAILED, DB_READ_FAILED or DB_WRITE_FAILED.
[[nodiscard]] int Fread_UserFeed();
[[nodiscard]] int Fread_UserPrf();
[[nodiscard]] int Fwrite_UserFeed();
[[nodiscard]] int Fwrite_UserPrf();

// These read a map, or else copy the service's live one, and derive Feed_Slot_Map or User_Prf_List
// from it. With neither to be had they give DB_FAILED, and the reader's code in db_errno.
[[nodiscard]] int Load_User_Feeds();
[[nodiscard]] int Load_User_Profiles();

// These change a map in memory, together with what is derived from it.
void Map_Feed(u16 slot, u8 feed);
void Unmap_Feed(u16 slot, u8 feed);
// A user whose list is full owns the profile without listing it.
void Map_Profile(u16 user, u16 profile);
// The profile must have an owner. It leaves a gap in that user's list.
void Unmap_Profile(u16 profile);

// An entry of a profile map that is no user's number means that the profile has no owner.
constexpr u16 Owner_Or_None(u16 entry) { return entry < MAX_USERS ? entry : NONE; }

}  // namespace karvelon

/*
 * Loads and saves the feed and profile maps and keeps the lookups derived from them in step. A
 * load takes a map from its file or, failing that, from shared memory, then empties the derived
 * table and refills it through the same functions that later changes use. A profile that changes
 * owner has to be unmapped before it is mapped again, because the former owner is looked up in
 * ProfileMap.
 */
#include "bitmaps/user_maps.h"

#include <algorithm>

#include "bitmaps/map_files.h"
#include "platform/shared_segments.h"
#include "storage/damage.h"

namespace karvelon {
namespace {

const std::array FEED_TABLES{Map_Table{"FeedIdMap", Bytes_Of(FeedIdMap)},
                             Map_Table{"UserBMF", Bytes_Of(UserBMF)}};
const std::array PROFILE_TABLES{Map_Table{"ProfileMap", Bytes_Of(ProfileMap)}};

Map_File Feed_File{FEED_MAP_FILE, "userdat2.db", FEED_TABLES, "Userfeed", "UserFeed", "WARNING"};
Map_File Profile_File{PROFILE_MAP_FILE, "userprf2.db", PROFILE_TABLES,
                      "UserPrf",        "UserPrf",     "Warning"};

// Going on with an empty map is no way out: a clean-up would find no feed for any story.
int No_Copy_Of(const Map_File& map, int rc) {
  return Refuse_Damaged(map.primary, "cannot be read, and shared memory has no copy", rc);
}

// Changes the first entry of a user's list that holds `from`, if there is one.
void Replace_In_List(u16 user, u16 from, u16 to) {
  // With NONE as `from` this finds the first free entry; a full list has none and stays as it is.
  auto& list = User_Prf_List[user];
  if (auto* const entry = std::ranges::find(list, from); entry != list.end()) *entry = to;
}

}  // namespace

int Fread_UserFeed() { return Read_Map_File(Feed_File); }
int Fread_UserPrf() { return Read_Map_File(Profile_File); }
int Fwrite_UserFeed() { return Write_Map_File(Feed_File); }
int Fwrite_UserPrf() { return Write_Map_File(Profile_File); }

int Load_User_Feeds() {
  if (const int rc = Fread_UserFeed()) {
    // One file keeps both tables, so both live copies must be there before either is used.
    if (Live_FeedIdMap.empty() || Shared_UserBMF.empty()) return No_Copy_Of(Feed_File, rc);
    std::ranges::copy(Live_FeedIdMap, FeedIdMap.begin());
    std::ranges::copy(Shared_UserBMF, UserBMF.begin());
  }
  Feed_Slot_Map.fill(NO_FEED_SLOT);
  for (u16 slot = 0; slot < MAX_FEEDS; ++slot) {
    // Code 0 marks a free slot. If two slots hold the same code, the higher one ends up in
    // Feed_Slot_Map.
    if (FeedIdMap[slot] != 0) Map_Feed(slot, FeedIdMap[slot]);
  }
  Load_Feed_Code_Names();
  return DB_OK;
}

int Load_User_Profiles() {
  if (const int rc = Fread_UserPrf()) {
    if (Shared_ProfileMap.empty()) return No_Copy_Of(Profile_File, rc);
    std::ranges::copy(Shared_ProfileMap, ProfileMap.begin());
  }
  // Map_Profile fills the first NONE entry, so the lists must be all NONE beforehand.
  for (auto& list : User_Prf_List) list.fill(NONE);
  for (u16 profile = 0; profile < MAX_PROFILES; ++profile) {
    ProfileMap[profile] = Owner_Or_None(ProfileMap[profile]);
    if (ProfileMap[profile] != NONE) Map_Profile(ProfileMap[profile], profile);
  }
  return DB_OK;
}

void Map_Feed(u16 slot, u8 feed) {
  FeedIdMap[slot] = feed;
  Feed_Slot_Map[feed] = slot;
}

void Unmap_Feed(u16 slot, u8 feed) {
  FeedIdMap[slot] = 0;
  // A feed that moves to a lower slot has been mapped there already.
  if (Feed_Slot_Map[feed] == slot) Feed_Slot_Map[feed] = NO_FEED_SLOT;
}

void Map_Profile(u16 user, u16 profile) {
  Replace_In_List(user, NONE, profile);
  ProfileMap[profile] = user;
}

void Unmap_Profile(u16 profile) {
  // The list goes first, since the next line wipes the owner that tells whose list it is.
  Replace_In_List(ProfileMap[profile], profile, NONE);
  ProfileMap[profile] = NONE;
}

}  // namespace karvelon

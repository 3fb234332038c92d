// Who may read which feed, and who owns which profile, as the database last saw them. They change
// only while the database is being opened.
#pragma once

#include <array>

#include "format/bitmap.h"

namespace karvelon {

constexpr u8 NO_FEED_SLOT = 0xFF;

inline std::array<u8, MAX_FEEDS> FeedIdMap;       // the code in each slot; 0 in a free one
inline std::array<u8, FEED_CODES> Feed_Slot_Map;  // the slot of each code, or NO_FEED_SLOT
inline std::array<u32, MAX_USERS> UserBMF;        // bit s: the user may read feed slot s

inline std::array<u16, MAX_PROFILES> ProfileMap;  // the owner of each profile, or NONE
inline std::array<std::array<u16, PROFILES_PER_USER>, MAX_USERS> User_Prf_List;  // NONE in a gap

inline Bit_Set<MAX_USERS> Half_Page_Users;      // they get shorter headline pages
inline Bit_Set<MAX_USERS> Subject_Alias_Users;  // their queries' subjects go through the aliases

inline bool Has_Feed_Slot(u8 feed) { return Feed_Slot_Map[feed] < MAX_FEEDS; }

}  // namespace karvelon

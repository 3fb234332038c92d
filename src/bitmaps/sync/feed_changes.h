// What follows when a feed slot gets another feed, or a user other rights.
#pragma once

#include "format/bitmap.h"

namespace karvelon {

using User_Rights = std::array<u32, MAX_USERS>;  // like UserBMF
using User_Set = Bit_Set<MAX_USERS>;

// Clears and remaps every slot whose live feed code differs, and sets its bit in `changed_slots`.
// It stops at a slot that Main cannot clear, which keeps its feed. A failure of the Backup's is
// given once every slot is done.
[[nodiscard]] int Update_Feed(u32& changed_slots);
// The slot starts from nothing. Its closed packs' bitmaps stay in the files, but no longer count.
[[nodiscard]] int Clear_Feed_Slot(u16 slot);

// The next two compare the live rights with UserBMF, so that has to be brought up to date last.

// The users whose rights have changed, or who may read a changed slot.
User_Set Find_Changed_Users(u32 changed_slots, const User_Rights& live);
// In a closed pack only the stories of counted feeds stay live. Then the bitmaps and counts are
// rebuilt for each group of eight users in which someone's rights have changed, and the other
// users who may read a changed slot are counted again. Last the pack's header, in each copy and
// synced, so that what the feed map file will record is on both disks before it. A Backup that
// misses a write disowns the pack, and its failure is given once Main has it all.
[[nodiscard]] int Update_Userbms(u16 pack, const User_Rights& live, u32 changed_slots);

// Counts the alerts of a user and of the user's profiles again. No bitmap is written.
[[nodiscard]] int Recount_User_Alerts(u16 pack, u16 user, const STORY_BMS& readable);

}  // namespace karvelon

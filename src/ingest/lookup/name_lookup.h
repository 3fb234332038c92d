// Finding a story by its name. The current pack keeps its names in order of arrival, a closed pack
// sorted in "name.idx". Every lookup gives NONE when it finds nothing, or cannot read the file.
#pragma once

#include "format/records/index.h"

namespace karvelon {

// Of two stories with one name, the current pack gives the newer, and a closed pack either.
u16 Find_Story_By_Name(u16 pack, u32 date, u8 feed, u16 seq);

u16 Find_Name_Story_Cur(u16 day_index, u8 feed, u16 seq);
u16 Find_Name_Cur(u16 date_slot, u32 name_key);

// These are for closed packs.
u16 Find_Name_Story_In_Pack(u16 pack, u16 day_index, u8 feed, u16 seq);
// The date slot of a day index.
u16 Find_Name_Code_In_Pack(u16 pack, u16 day_index);
// Searches `count` entries of the name table, from position `first`.
u16 Find_Name_In_Pack(u16 pack, u32 dated_key, u16 first, u16 count);

// A pack's slot of "name.idx": as sorted entries, and as the keys saved while it was current.
[[nodiscard]] int Read_Name_Idx(u16 pack, u16 first, std::span<NAME_ENTRY> entries);
[[nodiscard]] int Read_Name_Idx_Keys(u16 pack, std::span<u32, MAX_STORIES> keys);

}  // namespace karvelon

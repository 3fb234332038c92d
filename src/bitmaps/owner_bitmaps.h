// The stories of one feed slot, profile or user in one pack: from memory for the current pack, and
// from the bitmap files for the others. A count of 0 spares the read.
#pragma once

#include "format/bitmap.h"

namespace karvelon {

// These give live stories only, and refresh the owner's summary of a closed pack from them. After
// DB_READ_FAILED `out` is empty and the summary is as it was.
[[nodiscard]] int Get_User_Bms(u16 pack, u16 user, STORY_BMS& out);
[[nodiscard]] int Get_Ualert_Bms(u16 pack, u16 user, STORY_BMS& out);
// Profile 0's summary is never refreshed.
[[nodiscard]] int Get_Profile_Bms(u16 pack, u16 profile, STORY_BMS& out);
// Folders are in their files for every pack, and keep stories that are no longer live.
[[nodiscard]] int Get_Folder_Bms(u16 pack, u16 user, STORY_BMS& out);

using Feed_Bitmaps = std::array<STORY_BMS, MAX_FEEDS>;

// These give the bitmaps as they are stored. out[i] is the bitmap of profiles[i].
[[nodiscard]] int Read_Feed_Bms_All(u16 pack, Feed_Bitmaps& out);
[[nodiscard]] int Read_Profile_Bms_List(u16 pack, std::span<const u16> profiles,
                                        std::span<STORY_BMS> out);

// These write and mirror a bitmap, and leave its summary to the caller; but when Main cannot be
// written the count becomes 0. A closed pack whose bitmap the Backup misses is disowned there. The
// first two do nothing for the current pack.
[[nodiscard]] int Write_Profile_Bms(u16 pack, u16 profile, const STORY_BMS& bms);
[[nodiscard]] int Write_Ualert_Bms(u16 pack, u16 user, const STORY_BMS& bms);
[[nodiscard]] int Write_Folder_Bms(u16 pack, u16 user, const STORY_BMS& bms);

// The union of the bitmaps whose bit is set in `mask`.
STORY_BMS Union_Of(std::span<const STORY_BMS> bitmaps, u32 mask);

// The feed slots that have a count in a pack. The other slots' bitmaps may be a former feed's.
u32 Counted_Feeds(u16 pack);

// What a user with `rights` may read of the `counted` feeds. A story that is in a feed which is
// denied stays denied, whichever other feed has it too.
STORY_BMS Readable_Stories(std::span<const STORY_BMS> feed_bms, u32 counted, u32 rights);

}  // namespace karvelon

// What a stored view's definition means. A search starts from the stories that the owner may read,
// and the roll-over from all live ones; both then narrow them by these rules.
#pragma once

#include "storage/tables/stored_objects.h"

namespace karvelon {

// member_bms[m] holds the alerts of the view's member m.
void Apply_Combined_View(const COMBINED_VIEW& view, std::span<const STORY_BMS> member_bms,
                         STORY_BMS& stories);
// feed_bms[s] holds the stories of feed slot s.
void Apply_Source_View(const SOURCE_VIEW& view, std::span<const STORY_BMS> feed_bms,
                       STORY_BMS& stories);

// The same, with the bitmaps of a pack. After DB_READ_FAILED `stories` is as it was.
[[nodiscard]] int Narrow_To_View(const COMBINED_VIEW& view, u16 pack, STORY_BMS& stories);
[[nodiscard]] int Narrow_To_View(const SOURCE_VIEW& view, u16 pack, STORY_BMS& stories);

}  // namespace karvelon

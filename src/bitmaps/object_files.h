// The bitmaps of the stored views and queries, and the compiled queries, in the server files.
// Nothing here takes an object's mutex.
#pragma once

#include "format/bitmap.h"
#include "format/records/query.h"

namespace karvelon {

// These leave the object's summary to the caller. Views in consecutive slots can go in one write.
[[nodiscard]] int Write_Combined_View_Bms(u16 pack, u16 view, const STORY_BMS& bms);
[[nodiscard]] int Write_Combined_View_Run(u16 pack, u16 first, std::span<const STORY_BMS> run);
[[nodiscard]] int Write_Source_View_Bms(u16 pack, u16 view, const STORY_BMS& bms);
[[nodiscard]] int Write_Source_View_Run(u16 pack, u16 first, std::span<const STORY_BMS> run);
[[nodiscard]] int Write_Query_Bms(u16 pack, u16 slot, const STORY_BMS& bms);

// A view's bitmap as it is stored, whatever its count says. After a failure `out` is empty.
[[nodiscard]] int Read_Combined_View_Bms(u16 pack, u16 view, STORY_BMS& out);
[[nodiscard]] int Read_Source_View_Bms(u16 pack, u16 view, STORY_BMS& out);

// The live stories of a query in a pack whose count is not NOT_COMPUTED; the summary is refreshed
// from them. After a failure `out` is empty and the summary is as it was.
[[nodiscard]] int Get_Query_Bms(u16 pack, u16 slot, STORY_BMS& out);

[[nodiscard]] int Write_Query_Record(const QUERY& query, u16 slot);
[[nodiscard]] int Read_Query_Record(QUERY& query, u16 slot);

}  // namespace karvelon

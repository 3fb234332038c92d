// The one way to ask which stories belong to an object.
#pragma once

#include "format/bitmap.h"
#include "search/objects/object_id.h"

namespace karvelon {

// The object's stories in a pack, as far as the user may read them; only folders are not limited
// so. A view or a query that has no result for the pack yet is computed now.
//
// Gives DB_OUT_OF_RANGE for another user's object and for a number that names nothing, or the
// failure of a transfer. After a failure `out` is empty. Profile 0 is everybody's, and to anyone
// but its owner view 0 of either kind is empty rather than refused.
[[nodiscard]] int Get_Object_Bitmap(Object_Id id, u16 pack, u16 user, STORY_BMS& out);

// The packs in which the object may have stories, the current one always. It does not ask whose
// the object is.
PACK_BMS Get_Object_Pack_Set(Object_Id id, u16 user);

}  // namespace karvelon

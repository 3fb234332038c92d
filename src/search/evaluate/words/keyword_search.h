// The KEY clause in one pack. The caller holds a Gate_Pass.
#pragma once

#include <string_view>

#include "format/bitmap.h"
#include "format/records/query.h"

namespace karvelon {

// The stories whose words match. Any failed read gives none, lest a negated group that could not be
// read lets its stories through.
STORY_BMS Eval_Keywords_In_Pack(u16 pack, const QUERY& query);

// The stories of the current pack that hold one word, given by its code or as coded text.
STORY_BMS Core_Word_Stories_Cur(u16 code);
STORY_BMS Literal_Word_Stories_Cur(std::string_view text);

}  // namespace karvelon

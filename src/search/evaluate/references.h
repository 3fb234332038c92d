// The SYM and SUBJ clauses in one pack. The caller holds a Gate_Pass. An index that cannot be read,
// or that names a story out of range, gives no stories.
#pragma once

#include "format/bitmap.h"
#include "format/records/index.h"

namespace karvelon {

STORY_BMS Stories_With_Symbol(u16 pack, u32 code);
// The codes are in the pack's own subject coding. A range with an end of NONE is empty.
STORY_BMS Stories_With_Subject(u16 pack, u16 lo, u16 hi);

// In the current pack.
STORY_BMS Walk_Symbol_Tree(i16 symbol);
STORY_BMS Scan_Subject_Refs_Cur(u16 lo, u16 hi);

// In a part of any pack's index.
STORY_BMS Scan_Symbol_Block(i16 symbol, std::span<const SYM_REF> refs);
STORY_BMS Scan_Subject_Block(u16 lo, u16 hi, std::span<const SUBJ_REF> refs);

}  // namespace karvelon

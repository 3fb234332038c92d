// Narrowing a query to the packs that can hold a match, from the tables in memory alone. A pack
// that is left out has no hit; one that is kept may have none either.
#pragma once

#include <optional>

#include "format/bitmap.h"
#include "format/records/query.h"

namespace karvelon {

// Narrows the packs that the caller allows to the candidates, and gives their number. A query that
// names its pack gets that one, allowed or not, unless another clause is met in no pack at all.
u16 Select_Packs(const QUERY& query, PACK_BMS& packs);

// The single clauses, for a caller that holds a Gate_Pass. Ranges include both ends.
PACK_BMS Packs_In_Date_Range(u32 from, u32 to);
PACK_BMS Packs_With_Symbol(u32 code);
PACK_BMS Packs_With_Keywords(const QUERY& query);
// Each looks at the packs of one subject coding. A range with an end of NONE is empty.
PACK_BMS Packs_With_Subject_Loaded(u16 lo, u16 hi);
PACK_BMS Packs_With_Subject_Builtin(u16 lo, u16 hi);

// Any one of the current pack's references to a subject in the range.
std::optional<u16> Find_Subject_Range_Cur(u16 lo, u16 hi);

}  // namespace karvelon

// The symbols of the closing pack, the global symbol dictionary, and "date.idx".
#pragma once

#include "storage/save_kind.h"

namespace karvelon {

// Enters the pack in the symbols' pack sets in place of the pack that it has replaced, and drops
// the symbols that no pack uses any more. The pack's local symbols become global for as long as
// there is room; the rest are sorted by code. The references are renumbered and sorted into
// Sym_Ref_Buf. Gives DB_DUPLICATE_KEY for a code that is in the dictionary twice.
[[nodiscard]] int Convert_Sym();

// The save job. For a closing pack it writes what Convert_Sym has made, to both databases.
[[nodiscard]] int Save_Date_Idx(Save_Kind kind);

}  // namespace karvelon

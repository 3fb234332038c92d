// The subjects of the closing pack, and "subj.idx".
#pragma once

#include "storage/save_kind.h"

namespace karvelon {

// Enters the pack in the subjects' pack sets in place of the pack that it has replaced, and sorts
// its references into Subj_Ref_Buf.
[[nodiscard]] int Convert_Subj();

// The save job. For a closing pack it writes what Convert_Subj has made, to both databases.
[[nodiscard]] int Save_Subj_Idx(Save_Kind kind);

}  // namespace karvelon

// The first change that a clean-up makes to Main.
#pragma once

#include "cleanup/status_file.h"

namespace karvelon {

// Empties the packs of the range, in memory and in the files, and makes the first of them current,
// just as if the pack before it had rolled over.
[[nodiscard]] int Cl_Init(Pack_Range range);

}  // namespace karvelon

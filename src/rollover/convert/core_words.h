// The core and function words of the closing pack, and "cdict.np".
#pragma once

#include "storage/save_kind.h"

namespace karvelon {

// Enters the pack in the core words' pack sets and gives each word consecutive blocks. Gives
// DB_INCONSISTENT, after a log line, when the chains do not add up to the blocks in use.
[[nodiscard]] int Convert_Core();

// The save job. For a closing pack it writes what Convert_Core has made, to both databases.
[[nodiscard]] int Save_Cdict(Save_Kind kind);

}  // namespace karvelon

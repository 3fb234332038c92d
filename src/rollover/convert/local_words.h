// The closing pack's words that are not in the core dictionary, and "lgdict.np".
#pragma once

#include "storage/save_kind.h"

namespace karvelon {

// Brings the global word dictionary up to date, which may take over some of the local words. Then
// it orders the heads, the global words' by number and behind them the local words' by length and
// text, and gives each word consecutive blocks. The sorted local dictionary is left in the working
// slot of Pack_Lgdict. Gives DB_INCONSISTENT, after a log line, when the tables do not add up.
[[nodiscard]] int Convert_Local();

// The save job. For a closing pack it writes what Convert_Local has made, to both databases.
[[nodiscard]] int Save_Lgdict(Save_Kind kind);

}  // namespace karvelon

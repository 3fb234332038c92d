// The command line.
#pragma once

#include <span>

namespace karvelon {

inline bool Keep_Link_Stories = false;   // a story that lists its takes is stored for each link
inline bool Delete_More_Stories = true;  // old "(MORE)" stories are dropped

// Call it before the database is opened. Ignores what it does not know, and gives false, after a
// line on the console, for a value that cannot be used.
[[nodiscard]] bool Read_Switches(std::span<const char* const> args);

}  // namespace karvelon

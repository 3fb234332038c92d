// Turns the text of the story being stored into word occurrences of the current pack.
#pragma once

#include <string_view>

namespace karvelon {

// Indexes a text up to its end or its first NUL, as the story's state directs. Every word takes a
// position, indexed or not. When it gives DB_PACK_FULL, what was recorded up to then stays.
// For the thread that stores stories only.
[[nodiscard]] int Index_Story_Words(std::string_view text);

}  // namespace karvelon

// The story that is generated for a closed link: a list of its takes.
#pragma once

#include "format/records/story.h"

namespace karvelon {

constexpr std::string_view LINK_STORY_PREFIX = "LINK STORY: ";  // of its headline

// The headline and the feed of the newest link story.
inline STORY_RECORD Link_Story_Template;

// Lists the link at Selected_Link in Story_Text_Buf, as a text that ends in a NUL, then releases it
// and moves Selected_Link behind it. A take whose pack has been emptied is left out, and so are
// those that no longer fit. Gives 1, or 0 when no take was listed and the text is of no use, or the
// first failure to read or write a take's record; the link is released in every case.
[[nodiscard]] int Make_Link_Story();

}  // namespace karvelon

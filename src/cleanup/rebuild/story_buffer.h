// Turning a stored story back into what Process_Story takes in.
#pragma once

#include <string_view>

#include "cleanup/story_in_hand.h"

namespace karvelon {

// Takes the next line off a text, with the run of line ends behind it. No piece is longer than 120
// characters: a longer line is cut in front of a word where possible. The pieces add up to the
// text.
std::string_view Get_Story_Line(std::string_view& text);

// Builds `hdr` and the part table from the record, and lays the text out in parts:
//
//   header  NUL  body  NUL  page line  ticker line  subject line  NUL
//
// Gives DB_FAILED for a text that ends within its header, and 1 for an old "(MORE)" story, which
// is to be deleted.
[[nodiscard]] int Make_Stybuf(Story_In_Hand& story, bool temporary);

// Takes in hand the story that Make_Link_Story has just written, ready for Make_Stybuf.
void Make_Link_Story_Header(Story_In_Hand& story);

}  // namespace karvelon

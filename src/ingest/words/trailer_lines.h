// The lines of a wire story that are no news: datelines, time stamps, header lines and end marks.
#pragma once

#include <string_view>

namespace karvelon {

// Whether a line is one of these for the feed of the story being stored. `onward` is the text from
// the line's first word on, and `before` the character in front of that. Some marks end the news
// altogether, and set Stop_Indexing.
bool Is_Trailer_Line(std::string_view onward, char before);

}  // namespace karvelon

// The story names of the closing pack.
#pragma once

namespace karvelon {

// Sorts the header's date directory, and fills Name_Idx_Buf with the stories in the order of date,
// sequence number, feed and story number. Each date learns where its names end. Gives
// DB_INCONSISTENT, after a log line, unless the directory holds exactly the stories' dates.
[[nodiscard]] int Convert_Name();

}  // namespace karvelon

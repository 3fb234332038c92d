// The step of the roll-over that settles what each user and view has in the closing pack.
#pragma once

namespace karvelon {

// Narrows the current pack's feed bitmaps to its live stories, and derives from them and from the
// profiles' alerts the bitmaps of all users and views. The bitmaps are written; the counts are set
// in memory only. Call it behind the closed gate, while no save job reads those bitmaps.
[[nodiscard]] int Convert_UserBMS();

}  // namespace karvelon

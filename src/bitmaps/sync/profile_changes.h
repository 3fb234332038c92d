// What follows when a profile changes hands.
#pragma once

#include "format/limits.h"

namespace karvelon {

// The profile starts from nothing. Its closed packs' bitmaps stay in the files, but no longer
// count.
[[nodiscard]] int Clear_Prfknt(u16 profile);

// Rebuilds and stores a user's alerts in a closed pack: the live stories that hit a listed profile,
// whether or not the user may read them.
[[nodiscard]] int GenAPrfBMS(u16 pack, u16 user);

}  // namespace karvelon

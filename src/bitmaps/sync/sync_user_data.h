// Catching up with the user tables that the service changed while the database was closed.
#pragma once

namespace karvelon {

// Brings the feed slots, the users' rights and the profiles' owners in line with the live tables,
// and with them every bitmap and count that depends on them. A live table that is not attached
// counts as unchanged. It runs on the opening thread, before any story is stored.
//
// A step that fails is logged and the work goes on, so that Main has every pack in line whatever
// the Backup does; a Backup that misses a pack's bitmap disowns that pack. A map file is replaced
// only once Main has all that its change brings on its disk, and the Backup the narrowed live
// stories and users' bitmaps of each closed pack. When Main misses a step, or a map file or the
// profiles' time stamps cannot be written, the result is DB_FAILED, with db_errno set, and the next
// open does that part again.
[[nodiscard]] int Sync_User_Data();

}  // namespace karvelon

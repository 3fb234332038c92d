// Catching up with the user tables that the service changed while the database was closed.
#pragma once

namespace karvelon {

// Brings the feed slots, the users' rights and the profiles' owners in line with the live tables,
// and with them every bitmap and count that depends on them. A live table that is not attached
// counts as unchanged. It runs on the opening thread, before any story is stored.
//
// A step that fails is logged and the work goes on. Only when the feed map, the profiles' time
// stamps or the profile map cannot be written is the result DB_FAILED, with db_errno set, and the
// rest is left undone.
[[nodiscard]] int Sync_User_Data();

}  // namespace karvelon

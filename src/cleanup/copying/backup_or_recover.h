// The last step of every clean-up, and the only step of a repair.
#pragma once

#include "cleanup/status_file.h"

namespace karvelon {

// Closes the library's files for good, and copies the database that the phase vouches for over the
// other. After a failure it tells the operator and waits for a key.
[[nodiscard]] int Backup_Or_Recover(const CLEANUP_STATUS& status);

// Tells the operator that the copy that the phase asks for has failed or cannot be made, and waits
// for a key.
void Ask_For_Copy(const CLEANUP_STATUS& status, int rc);

}  // namespace karvelon

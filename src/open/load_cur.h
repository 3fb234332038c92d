// Loading the pack that is being filled.
#pragma once

namespace karvelon {

// Brings the current pack back as its last full save left it, or starts it afresh when it is empty
// or that save did not finish. Needs the Perm area loaded. Gives DB_FAILED with db_errno set.
[[nodiscard]] int Load_Cur_Mem();

}  // namespace karvelon

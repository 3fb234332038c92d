// The body of a clean-up: the old stories of the range are read from the Backup, and those that no
// rule deletes are stored in Main again.
//
// A story is left out only by a rule, or with a warning, as lost, because the Backup's copy is
// damaged or storing refuses the story. A read or a write that fails, or memory that is short, says
// nothing against the story, so it ends the run instead.
#pragma once

#include "cleanup/context.h"

namespace karvelon {

// The failures have been logged.
enum class Outcome {
  Done,
  Failed,           // Main must be recovered
  Status_In_Doubt,  // a write of the status file failed: touch nothing, leave it to the next start
};

// Runs from the restart position to the end of the range as requested. The range in `ctx.status`
// grows when the stories need more packs than they had.
[[nodiscard]] Outcome Move_Stories(CLEANUP_CTX& ctx);

}  // namespace karvelon

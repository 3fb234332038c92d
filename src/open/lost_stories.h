// What the open does for the stories that a crash cost the current pack. Storing a take writes the
// record of the take before it at once, where that record has left memory, and the release of a
// link writes the records of its takes so: a story that never reached the disk may still be named
// there, and the next story stored under its number would inherit the name.
#pragma once

namespace karvelon {

// Clears, in Main and in memory, every link reference and next take that names a story of the
// current pack beyond its count, in the records of that pack and of the pack before, the two that a
// link spans; and gives the Backup's records of those packs Main's references wherever they differ.
// A take that continues a story further back keeps its name there. A failure of Main's gives
// DB_FAILED with db_errno set; the Backup's fails nothing.
[[nodiscard]] int Forget_Lost_Stories();

}  // namespace karvelon

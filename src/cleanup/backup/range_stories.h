// Whether the Backup holds a pack's stories as Main does. The clean-up reads the stories of its
// range from the Backup once Main's copies are gone, and a recovery puts the Backup's back, so a
// story that the Backup has lost, or holds otherwise, would be lost for good.
#pragma once

#include "format/records/pack_hdr.h"

namespace karvelon {

// DB_INCONSISTENT when the Backup's record, text or marks of a story differ from Main's, where
// Main holds the story whole; `own` is the Backup's header of the pack, which holds at least
// Main's stories. The references to other stories are left out: the Backup's may trail Main's by
// the write that a kill cut short, and a clean-up makes them anew. Else DB_OK, or the failure of
// a read. Logs the story, or the failure.
[[nodiscard]] int Compare_Pack_Stories(u16 pack, const PACK_HDR& own);

}  // namespace karvelon

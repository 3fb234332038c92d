// Everything that a clean-up keeps while it runs. Only the main thread touches it.
#pragma once

#include <memory>

#include "cleanup/backup/old_packs.h"
#include "cleanup/rebuild/delete_counts.h"
#include "cleanup/status_file.h"
#include "cleanup/story_in_hand.h"

namespace karvelon {

struct CLEANUP_CTX {
  CLEANUP_STATUS status;
  Old_Packs old;
  Story_In_Hand story;
  Delete_Counts deleted;
};

// A zero-filled context for the open database's ring; null when memory is short.
std::unique_ptr<CLEANUP_CTX> Alloc_Cleanup_Memory();

}  // namespace karvelon

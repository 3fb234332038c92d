// The texts of the old stories.
#pragma once

#include "cleanup/backup/old_packs.h"
#include "cleanup/story_in_hand.h"

namespace karvelon {

struct Text_Result {
  int rc;
  // The failure lies in what the Backup holds. Any other is the disk's, and says nothing against
  // the story.
  bool damaged;
};

// Expands the text of a story of the loaded pack into `text`, puts in `stybuf` a part table that is
// empty but for the place of the text and of any EM/LNM parts that travel with it, and sets
// `link_bitmap`.
[[nodiscard]] Text_Result Read_Story_Text(Old_Packs& old, STORY_ID id, Story_In_Hand& story);

}  // namespace karvelon

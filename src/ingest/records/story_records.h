// The records of stored stories, be they in the current pack's ring or in a pack file.
//
// A story that is not stored gives DB_OUT_OF_RANGE. The readers may run on any thread; the writers
// belong to the one that stores stories, and are mirrored.
#pragma once

#include "format/records/story.h"

namespace karvelon {

// A record gets its link references when its link is released. `with_links` asks the link table for
// those of a link that is still there. A failure leaves the record blank.
[[nodiscard]] int Get_Story_Record(STORY_ID id, STORY_RECORD& record, bool with_links = false);

[[nodiscard]] int Read_Take_Links(STORY_ID id, TAKE_LINKS& links);
[[nodiscard]] int Write_Take_Links(STORY_ID id, TAKE_LINKS links);

// The link table is asked first.
[[nodiscard]] int Read_Link_Refs(STORY_ID id, LINK_REFS& refs);
[[nodiscard]] int Write_Link_Refs(STORY_ID id, LINK_REFS refs);

// Chains the record that is about to be stored as `new_id` to its previous take. A take that cannot
// be read leaves both unchained; only a failed write is a failure.
[[nodiscard]] int Link_Take(STORY_RECORD& record, STORY_ID prev_take, STORY_ID new_id);

}  // namespace karvelon

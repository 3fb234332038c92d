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

// A previous take's links as they were before a newer take was chained to it.
struct Older_Take {
  STORY_ID id = NO_STORY;  // none when nothing was chained
  TAKE_LINKS links;
};

// Chains the record that is about to be stored as `new_id` to its previous take, and leaves in
// `older` what Unlink_Take needs to undo that. A take that cannot be read leaves both unchained;
// only a failed write is a failure. `older` is filled before the write, since the ring, or a part
// of the file, may have the new links all the same.
[[nodiscard]] int Link_Take(STORY_RECORD& record, STORY_ID prev_take, STORY_ID new_id,
                            Older_Take& older);
// Gives the previous take back the links that it had, for a story refused after Link_Take.
[[nodiscard]] int Unlink_Take(const Older_Take& older);

}  // namespace karvelon

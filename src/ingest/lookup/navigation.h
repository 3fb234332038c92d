// Moving from a story to its other takes, and to the other stories of its link.
//
// Each function moves an id and its record together, and follows a reference only if its target
// points back. It gives 1 when it moved, 0 when there is nowhere to go, or the failure of a read.
// With `read` the starting record comes from the store, and otherwise from the caller. A walk ends
// before a story that cannot be read, and before it would come back to where it began.
#pragma once

#include "format/records/story.h"

namespace karvelon {

// A target that does not point back leaves the id as it was, but its record in `record`.
[[nodiscard]] int Next_Take(STORY_ID& id, STORY_RECORD& record, bool read);
[[nodiscard]] int Prev_Take(STORY_ID& id, STORY_RECORD& record, bool read);
// The record that they leave has no reference beyond that end.
[[nodiscard]] int First_Take(STORY_ID& id, STORY_RECORD& record, bool read);
[[nodiscard]] int Last_Take(STORY_ID& id, STORY_RECORD& record, bool read);

// Only first takes are linked. This reads a story's record, gives it the link references of its
// first take and moves the id there. Gives 0 or a failure.
[[nodiscard]] int Read_Story_Node(STORY_ID& id, STORY_RECORD& record);
// The same for a record at hand, and without moving.
void Copy_First_Take_Link_Refs(STORY_ID id, STORY_RECORD& record);
// Moves to the newest take, but keeps the record's link key and references.
void Goto_Last_Take(STORY_ID& id, STORY_RECORD& record);

constexpr int LINK_STILL_OPEN = 2;

[[nodiscard]] int Next_Link_Story(STORY_ID& id, STORY_RECORD& record, bool read);
[[nodiscard]] int Prev_Link_Story(STORY_ID& id, STORY_RECORD& record, bool read);
// These give 1 at the end itself too, and DB_OUT_OF_RANGE for a story that is in no link.
[[nodiscard]] int First_Link_Story(STORY_ID& id, STORY_RECORD& record);
// Gives LINK_STILL_OPEN while the link has no last story.
[[nodiscard]] int Last_Link_Story(STORY_ID& id, STORY_RECORD& record);

}  // namespace karvelon

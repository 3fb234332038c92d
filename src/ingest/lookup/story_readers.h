// Readers for those who go through the database story by story.
#pragma once

#include "format/records/story.h"
#include "storage/story_store.h"

namespace karvelon {

// Like Read_Story, but the bytes end before the part table of an EM/LNM block.
[[nodiscard]] int Read_Story_Text_Block(STORY_ID id, Stored_Story& story);

// Clients send these numbers, and 1 and 2 for the same as 0.
enum class Relation : u16 {
  Newest_Text = 0,  // the newest take, which may be the story itself
  First_In_Link = 3,
  Prev_In_Link,
  Next_In_Link,
  Last_In_Link,
  First_Take,
  Prev_Take,
  Next_Take,
  Last_Take,
};

// Moves the id to a related story and reads that; of a story in a link it reads the newest take.
// Gives 0 when there is no such story, and else what Read_Story gives, or a failure.
[[nodiscard]] int Read_Related_Story(STORY_ID& id, Relation relation, STORY_RECORD& record,
                                     Stored_Story& story);

struct Listed_Record {
  size_t position;  // in the list
  STORY_RECORD record;
};

constexpr size_t MAX_LISTED_RECORDS = 22;

// Fills `records`, of which there are 1 to MAX_LISTED_RECORDS, with the live stories of a list from
// position `start` on. Gives their number, DB_OUT_OF_RANGE or DB_READ_FAILED.
[[nodiscard]] int Read_Story_Records(std::span<const STORY_ID> list, size_t start,
                                     std::span<Listed_Record> records);

enum class Step_Direction : u8 { Backwards, Forwards };

// Forwards stays in the pack, whatever it holds; backwards goes on through the older packs. Gives
// DB_FAILED for an id out of range, and at the oldest story.
[[nodiscard]] int Step_Story_Id(Step_Direction direction, STORY_ID& id);

}  // namespace karvelon

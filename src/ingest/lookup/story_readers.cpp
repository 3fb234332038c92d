/*
 * Reads stories one at a time or in lists for callers that walk the database. A related story is
 * found in two steps: Move_To brings the id and record to the target, then the text is read from
 * the take that the relation calls for. The public functions hold a Gate_Pass until they return,
 * and as Read_Related_Story calls Read_Story_Text_Block with its own pass held, passes must be
 * able to nest.
 */
#include "ingest/lookup/story_readers.h"

#include "ingest/lookup/navigation.h"
#include "ingest/records/story_records.h"
#include "storage/query_gate.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

int Move_To(Relation relation, STORY_ID& id, STORY_RECORD& record) {
  // The numbers 0, 1 and 2 all lead to the newest take. A story that is its own newest take gives
  // 0 there, which becomes 1 because the caller takes 0 to mean no such story.
  if (relation < Relation::First_In_Link) {
    const int rc = Last_Take(id, record, true);
    return rc < 0 ? rc : 1;
  }
  switch (relation) {
    case Relation::First_In_Link: return First_Link_Story(id, record);
    case Relation::Prev_In_Link: return Prev_Link_Story(id, record, true);
    case Relation::Next_In_Link: return Next_Link_Story(id, record, true);
    case Relation::Last_In_Link: return Last_Link_Story(id, record);
    case Relation::First_Take: return First_Take(id, record, true);
    case Relation::Prev_Take: return Prev_Take(id, record, true);
    case Relation::Next_Take: return Next_Take(id, record, true);
    case Relation::Last_Take: return Last_Take(id, record, true);
    default: return DB_OUT_OF_RANGE;
  }
}

}  // namespace

int Read_Story_Text_Block(STORY_ID id, Stored_Story& story) {
  const Gate_Pass pass;
  const int rc = Read_Story(id, story);
  if (rc > 0 && story.table_pos != NONE) story.bytes.resize(story.table_pos);
  return rc;
}

int Read_Related_Story(STORY_ID& id, Relation relation, STORY_RECORD& record, Stored_Story& story) {
  const Gate_Pass pass;
  story = {};
  if (!Is_Stored(id)) return DB_OUT_OF_RANGE;
  if (const int moved = Move_To(relation, id, record); moved <= 0) return moved;

  // For a relation within the link, `id` stays on the story moved to, and only this copy goes on
  // to the newest take.
  STORY_ID take = id;
  if (relation >= Relation::First_In_Link && relation <= Relation::Last_In_Link) {
    Goto_Last_Take(take, record);
  } else {
    Copy_First_Take_Link_Refs(take, record);
  }
  return Read_Story_Text_Block(take, story);
}

int Read_Story_Records(std::span<const STORY_ID> list, size_t start,
                       std::span<Listed_Record> records) {
  if (records.empty() || records.size() > MAX_LISTED_RECORDS || start >= list.size()) {
    return DB_OUT_OF_RANGE;
  }
  const Gate_Pass pass;
  size_t count = 0;
  for (size_t position = start; position < list.size() && count < records.size(); ++position) {
    const STORY_ID id = list[position];
    // Stories passed over here use up no record, so a caller that wants more starts again behind
    // the last `position` it got.
    if (!Is_Stored(id) || !Bms_Test(Pack_Hdrs[id.pack].livebms, id.story)) continue;
    if (const int rc = Get_Story_Record(id, records[count].record)) return rc;
    records[count++].position = position;
  }
  return static_cast<int>(count);
}

int Step_Story_Id(Step_Direction direction, STORY_ID& id) {
  const Gate_Pass pass;
  if (id.pack >= npacks || id.story >= MAX_STORIES) return DB_FAILED;
  if (direction == Step_Direction::Forwards) {
    ++id.story;
    return DB_OK;
  }
  STORY_ID older = id;
  // Packs without stories are passed over. From story 0 of a pack whose older neighbour holds 120
  // stories, the step leads to story 119 there. `id` changes only once a story is found.
  while (older.story == 0) {
    if (older.pack == CURPACK.next_packid) return DB_FAILED;
    older.pack = Pack_Before(older.pack);
    older.story = Pack_Hdrs[older.pack].stor;
  }
  --older.story;
  id = older;
  return DB_OK;
}

}  // namespace karvelon

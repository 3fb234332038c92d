/*
 * Reads and patches single fields of stored records, and chains the takes of a story on top of
 * that. All access funnels through Read_Field and Write_Field, which check the id and look for the
 * ring slot under Cur_Pack_Sem, and let go of it before they turn to the file. Link_Take and
 * Unlink_Take form a pair around a store that may yet be refused.
 */
#include "ingest/records/story_records.h"

#include <algorithm>

#include "ingest/records/link_table.h"
#include "storage/files/transfer.h"
#include "storage/query_gate.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

// These two need Cur_Pack_Sem.
bool Is_In_Ring(STORY_ID id) {
  return id.pack == CURPACK.cur_packid && id.story + Hdr_Ring_Size >= CURPACK.cur_hdr->stor;
}

Bytes Ring_Slot(STORY_ID id) { return Bytes_Of(CURPACK.hdr_ring[id.story % Hdr_Ring_Size]); }

int Read_Field(STORY_ID id, size_t offset, Bytes field) {
  {
    const Lock lock(CURPACK.Cur_Pack_Sem);
    if (!Is_Stored(id)) return DB_OUT_OF_RANGE;
    if (Is_In_Ring(id)) {
      std::ranges::copy(Ring_Slot(id).subspan(offset, field.size()), field.begin());
      return DB_OK;
    }
  }
  return Read_Region(Record_Place(id).Slice(offset, field.size()), field);
}

int Write_Field(STORY_ID id, size_t offset, Const_Bytes field) {
  {
    const Lock lock(CURPACK.Cur_Pack_Sem);
    if (!Is_Stored(id)) return DB_OUT_OF_RANGE;
    if (Is_In_Ring(id)) {
      std::ranges::copy(field, Ring_Slot(id).subspan(offset).begin());
      // The next save writes the records that have joined the ring since it last wrapped.
      const int wrapped_at = CURPACK.cur_hdr->stor / Hdr_Ring_Size * Hdr_Ring_Size;
      // With a ring of 100, say, and stor at 250, wrapped_at is 200: stories 201 to 249 change in
      // the ring only, while 150 to 200 go on to the file as well.
      if (id.story > wrapped_at) return DB_OK;
    }
  }
  return Write_Pack_Part(id.pack, Record_Place(id).Slice(offset, field.size()), field);
}

}  // namespace

int Get_Story_Record(STORY_ID id, STORY_RECORD& record, bool with_links) {
  const Gate_Pass pass;
  // The table comes first: a link that is released meanwhile is then found in the record.
  const auto live_refs = with_links ? Get_Link_Info(Db_Links, id) : std::nullopt;
  if (const int rc = Read_Field(id, 0, Bytes_Of(record))) {
    record = Blank_Story_Record();
    return rc;
  }
  if (live_refs) record.link_refs = *live_refs;
  return DB_OK;
}

int Read_Take_Links(STORY_ID id, TAKE_LINKS& links) {
  const Gate_Pass pass;
  return Read_Field(id, offsetof(STORY_RECORD, take_links), Bytes_Of(links));
}

int Write_Take_Links(STORY_ID id, TAKE_LINKS links) {
  return Write_Field(id, offsetof(STORY_RECORD, take_links), Bytes_Of(links));
}

int Read_Link_Refs(STORY_ID id, LINK_REFS& refs) {
  STORY_RECORD record;
  const int rc = Get_Story_Record(id, record, true);
  // After a failure this copies the blank record's references, so `refs` is set on either path.
  refs = record.link_refs;
  return rc;
}

int Write_Link_Refs(STORY_ID id, LINK_REFS refs) {
  return Write_Field(id, offsetof(STORY_RECORD, link_refs), Bytes_Of(refs));
}

int Link_Take(STORY_RECORD& record, STORY_ID prev_take, STORY_ID new_id, Older_Take& older) {
  older = {};
  TAKE_LINKS links;
  if (Read_Take_Links(prev_take, links) != DB_OK) return DB_OK;
  older = {prev_take, links};
  record.take_links.prev = prev_take;
  // The older take keeps its own prev, so the chain behind it stays whole.
  return Write_Take_Links(prev_take, {.next = new_id, .prev = links.prev});
}

int Unlink_Take(const Older_Take& older) {
  // An Older_Take that Link_Take left empty makes this a no-op, so the caller need not know
  // whether anything was chained.
  return older.id.Is_None() ? DB_OK : Write_Take_Links(older.id, older.links);
}

}  // namespace karvelon

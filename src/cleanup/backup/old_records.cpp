#include "cleanup/backup/old_records.h"

#include <algorithm>

#include "platform/host/console.h"
#include "platform/log.h"
#include "storage/status.h"

namespace karvelon {
namespace {

int Read_Records(Old_Packs& old, STORY_ID first, Bytes records) {
  return Read_Old_Np(old, Record_Place(first), records);
}

// The loss of a block is logged, that of a single record is not.
int Read_Hdlbuf_Block(Old_Packs& old, STORY_ID first) {
  const size_t count = std::min<size_t>(RECORDS_PER_BLOCK, MAX_STORIES - first.story);
  const int rc = Read_Records(old, first, Bytes_Of(old.hdlbuf, count));
  old.hdlbuf_first = rc == DB_OK ? first : NO_STORY;
  if (rc != DB_OK) {
    Log_Error(Format("cannot read hdlbuf(%u,%u) <rc=%d>", first.pack, first.story, rc));
  }
  return rc;
}

// A profile that changed hands after the story came is no longer the one that hit it.
void Drop_Stale_Hits(STORY_RECORD& record) {
  const u32 time = Db_Time_To_Secs(record.story_time);
  Bms_For_Each(record.prf_hits, [&](u16 profile) {
    if (Prf_Stamps[profile] > time) Bms_Clear(record.prf_hits, profile);
  });
}

int Read_Story_Header(Old_Packs& old, STORY_ID id, STORY_RECORD& record) {
  const int slot = id.story - old.hdlbuf_first.story;
  if (id.pack == old.hdlbuf_first.pack && slot >= 0 && slot < RECORDS_PER_BLOCK) {
    record = old.hdlbuf[slot];
  } else if (const int rc = Read_Records(old, id, Bytes_Of(record))) {
    return rc;
  }
  Drop_Stale_Hits(record);
  return DB_OK;
}

// Moves `id` and its `record` on to the next take and gives 1, or gives 0 at the end of the chain.
// A reference counts only where its target exists and points back.
int Next_Take_Checked(Old_Packs& old, STORY_ID& id, STORY_RECORD& record) {
  const STORY_ID next = record.take_links.next;
  if (!old.Holds(next)) return 0;
  if (const int rc = Read_Story_Header(old, next, record)) return rc;
  if (record.take_links.prev != id) return 0;
  id = next;
  return 1;
}

// An earlier take within the range is getting a new number, if it survives at all.
void Forget_Rebuilt_Take(const Old_Packs& old, u16 pack, STORY_ID& prev) {
  const Pack_Range rebuilt{old.first_pack, pack};
  if (prev.pack >= npacks || rebuilt.Covers(prev.pack)) prev = NO_STORY;
}

// The records of a link get their references only when it is released; until then the table knows.
void Take_Refs_From_Link_Table(const Old_Packs& old, STORY_ID id, LINK_REFS& refs) {
  constexpr STORY_ID SOME_STORY{0, 0};
  const std::optional<LINK_REFS> known = Get_Link_Info(old.links, id);
  if (!known) return;
  refs = *known;
  const bool ends_link = refs.next.Is_None() && !refs.last.Is_None();
  if (!ends_link) refs.next = SOME_STORY;
}

int Get_Story_Header_Merged(Old_Packs& old, STORY_ID first, STORY_RECORD& record) {
  if (const int rc = Read_Story_Header(old, first, record)) return rc;
  Forget_Rebuilt_Take(old, first.pack, record.take_links.prev);
  Take_Refs_From_Link_Table(old, first, record.link_refs);

  bool keep = Bms_Test(old.pack_hdrs[first.pack].livebms, first.story);
  STORY_ID id = first;
  STORY_RECORD take = record;
  int rc = 0;
  // Each take names one predecessor, so a circle can only close where it began.
  while ((rc = Next_Take_Checked(old, id, take)) > 0 && id != first) {
    record.headline = take.headline;
    Bms_Or(record.prf_hits, take.prf_hits);
    STORY_BMS& keep_bms = old.pack_hdrs[id.pack].livebms;
    keep |= Bms_Test(keep_bms, id.story);
    Bms_Clear(keep_bms, id.story);
  }
  record.take_links.next = NO_STORY;
  return rc < 0 ? rc : int{keep};
}

}  // namespace

int Get_Story_Header(Old_Packs& old, STORY_ID id, STORY_RECORD& record) {
  if (id.story % RECORDS_PER_BLOCK == 0) {
    if (const int rc = Read_Hdlbuf_Block(old, id)) return rc;
  }
  return Get_Story_Header_Merged(old, id, record);
}

}  // namespace karvelon

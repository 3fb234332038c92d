/*
 * Rebuilds in memory the pack that is being filled. Load_Cur_Mem goes by the header that the Perm
 * load left in Pack_Hdrs: a pack without stories is started afresh, while any other has its newest
 * records and then its tables read into CURPACK. Vetting comes behind these reads, and the subject
 * chain is linked only once it has passed.
 */
#include "open/load_cur.h"

#include <algorithm>

#include "ingest/terms/subject_index.h"
#include "open/recover_pack.h"
#include "open/vet_cur.h"
#include "rollover/new_pack.h"
#include "storage/story_store.h"
#include "storage/table_jobs.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

// A record's slot is its story number modulo the ring's size, so a run that passes the ring's end
// takes two reads. Were the ring 100 long, 250 stories would need 150 to 199 in slots 50 to 99,
// then 200 to 249 in slots 0 to 49.
int Read_Newest_Records(u16 pack, int stories) {
  for (int first = std::max(stories - Hdr_Ring_Size, 0); first < stories;) {
    const int slot = first % Hdr_Ring_Size;
    const int count = std::min(stories - first, Hdr_Ring_Size - slot);
    const Bytes run = Bytes_Of(std::span(CURPACK.hdr_ring).subspan(slot, count));
    if (const int rc = Read_Region(Records_Area(pack).Items<STORY_RECORD>(first, count), run)) {
      return rc;
    }
    first += count;
  }
  return DB_OK;
}

int Read_Pack_Tables(u16 pack) {
  Cur_Area& cur = CURPACK;
  const Posting_Areas words = Word_Postings(pack);
  const Posting_Areas core = Core_Postings(pack);
  const std::initializer_list<std::pair<Region, Bytes>> tables{
      {Text_Offsets_Area(pack), Bytes_Of(cur.text_offsets)},
      {FEED_SETS.Bitmaps(pack), Bytes_Of(cur.src_bms)},
      {PROFILE_SETS.Bitmaps(pack), Bytes_Of(cur.palert_bms)},
      {Time_Idx_Slot(pack), Bytes_Of(cur.time_tab)},
      {Name_Idx_Slot(pack), Bytes_Of(cur.name_keys)},
      {Date_Idx_Slot(pack), Bytes_Of(cur.sym_refs)},
      {Subj_Idx_Slot(pack), Bytes_Of(cur.subj_refs)},
      {Local_Offsets_Area(pack, MAX_LOCAL_WORDS), Bytes_Of(cur.lgdict_offs)},
      {Local_Text_Area(pack, MAX_LOCAL_WORDS), Bytes_Of(cur.lgdict_text)},
      {words.heads, Bytes_Of(cur.word_refs)},
      {words.stories, Bytes_Of(cur.wblk_story)},
      {words.positions, Bytes_Of(cur.wblk_pos)},
      {core.heads, Bytes_Of(cur.core_refs, CORE_WORDS)},
      {core.stories, Bytes_Of(cur.cblk_story)},
      {core.positions, Bytes_Of(cur.cblk_pos)},
  };
  for (const auto& [region, bytes] : tables) {
    if (const int rc = Read_Region(region, bytes)) return rc;
  }
  // These two come from the Perm area's memory; the core heads read above fill only the first
  // CORE_WORDS entries.
  std::ranges::copy(Local_Sym_Tabs[pack], cur.lsym_codes.begin());
  std::ranges::copy(Cdict_Tails[pack], cur.core_refs.begin() + CORE_WORDS);
  return Read_Curperm_Arrays();
}

}  // namespace

int Load_Cur_Mem() {
  const u16 pack = CURPACK.cur_packid;
  if (!Pack_Hdrs[pack].Holds_Stories()) {
    // Sets an interrupted save's links aside before the pack starts afresh, for
    // Recover_Interrupted_Save.
    Note_Saved_Links();
    Start_New_Pack(pack);
    return DB_OK;
  }
  CURPACK.next_packid = Pack_After(pack);
  CURPACK.cur_hdr = &Pack_Hdrs[pack];
  Reset_Text_Cache();
  if (const int rc = Read_Newest_Records(pack, CURPACK.cur_hdr->stor)) return Fail(rc);
  if (const int rc = Read_Pack_Tables(pack)) return Fail(rc);
  // What the table names behind the pack's stories is for the open to store again, and for no save
  // to write.
  const auto behind = std::span(CURPACK.text_offsets).subspan(CURPACK.cur_hdr->stor + 1);
  // With 3 stories, entries 0 to 3 stay, as entry 3 ends the last text.
  std::ranges::fill(behind, u16{0});
  if (const int rc = Vet_Cur_Area()) return rc;
  return Link_Subj_Chain();
}

}  // namespace karvelon

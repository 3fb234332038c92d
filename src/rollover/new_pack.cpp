/*
 * Turns a pack number into the current, empty pack in memory. Start_New_Pack waits until nobody
 * uses the current pack, moves CURPACK to the new number, and then clears the header, the counts,
 * the work tables and what queries and views have counted for that number.
 */
#include "rollover/new_pack.h"

#include <algorithm>

#include "storage/story_store.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "storage/tables/stored_objects.h"

namespace karvelon {
namespace {

template <class... T>
void Zero(std::vector<T>&... tables) {
  (std::ranges::fill(tables, T{}), ...);
}

void Unlink(auto&... tables) { (std::ranges::fill(tables, NONE), ...); }

// The tables left out are read only as far as the header's counters reach.
void Empty_Work_Tables(Cur_Area& cur) {
  Zero(cur.text_offsets, cur.name_keys, cur.src_bms, cur.palert_bms);
  Zero(cur.sym_refs, cur.sym_links, cur.lsym_codes, cur.lsym_links);
  Zero(cur.subj_refs, cur.subj_links, Subj_Chain);
  Zero(cur.lgdict_offs, cur.lword_links);
  std::ranges::fill(cur.core_refs, UNUSED_WORD_REF);
  Unlink(cur.cblk_next, cur.core_last);
  Unlink(cur.wblk_next, cur.word_last, cur.gword_heads, cur.lword_heads);
}

void Set_Object_Counts(auto& objects, u16 pack, u16 count) {
  for (Stored_Object& object : objects) {
    if (object.owner != NONE) object.sums[pack].count = count;
  }
}

// A wait ends only once the count differs from the value just read, so the loop reads it again
// until it is 0. Whoever lowers the count must also notify.
void Wait_For_Pack_Users() {
  while (const int users = CURPACK.Cur_Pack_Users) CURPACK.Cur_Pack_Users.wait(users);
}

}  // namespace

void Start_New_Pack(u16 pack) {
  // Cur_Pack_Sem is taken only after the wait. Held earlier, it would block for good any user that
  // needs it to finish.
  const Lock switching(CURPACK.New_Pack_Sem);
  Wait_For_Pack_Users();
  const Lock lock(CURPACK.Cur_Pack_Sem);

  CURPACK.cur_packid = pack;
  CURPACK.next_packid = Pack_After(pack);
  // This points into Pack_Hdrs, so the fresh header that Reset_Pack makes is at once the current
  // one.
  CURPACK.cur_hdr = &Pack_Hdrs[pack];
  Reset_Pack(pack);
  Forget_Backup_Lack(pack);
  Empty_Work_Tables(CURPACK);
  Reset_Text_Cache();

  // A query covers only the packs that it found when it was made; a view follows the new stories.
  Set_Object_Counts(Query_Slots, pack, 0);
  Set_Object_Counts(Cview_Table.records, pack, NOT_COMPUTED);
  Set_Object_Counts(Sview_Table.records, pack, NOT_COMPUTED);
}

void Reset_Pack(u16 pack) {
  Init_Pack_Hdr(Pack_Hdrs[pack]);
  // The format is read from the header, so this has to follow Init_Pack_Hdr.
  Bms_Assign(Old_Fmt_Packs, pack, Pack_Hdrs[pack].format == OLD_PACK_FORMAT);
  Clear_Pack_Counts(pack);
}

void Clear_Pack_Counts(u16 pack) {
  for (const auto& [kind, tables] : COUNT_FAMILIES) {
    for (u16 owner = 0; owner < kind.owners; ++owner) tables[owner][pack].count = 0;
  }
}

}  // namespace karvelon

/*
 * Finds a story by date, feed and sequence number. The date is first turned into a slot of the
 * pack's own date table, and a date without a slot ends the search. The current pack is then
 * scanned in memory from its newest story back, while a closed pack has the date's stretch of
 * sorted names read from the file and searched by halving. Functions here call one another with a
 * Gate_Pass already held, so passes nest.
 */
#include "ingest/lookup/name_lookup.h"

#include <algorithm>

#include "format/keys.h"
#include "ingest/records/new_record.h"
#include "storage/files/transfer.h"
#include "storage/query_gate.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {

u16 Find_Story_By_Name(u16 pack, u32 date, u8 feed, u16 seq) {
  const Gate_Pass pass;
  return pack == CURPACK.cur_packid ? Find_Name_Story_Cur(Date_Index(date), feed, seq)
                                    : Find_Name_Story_In_Pack(pack, Date_Index(date), feed, seq);
}

u16 Find_Name_Story_Cur(u16 day_index, u8 feed, u16 seq) {
  const Gate_Pass pass;
  const u16 slot = Find_Name_Code_Cur(day_index);
  return slot == NONE ? NONE : Find_Name_Cur(slot, Make_Key11(feed, seq));
}

u16 Find_Name_Cur(u16 date_slot, u32 name_key) {
  const Gate_Pass pass;
  // The decrement in the test makes the scan run from stor - 1 down to 0 without wrapping: a stor
  // of 3 tries 2, 1, 0, and an empty pack none.
  for (u16 story = CURPACK.cur_hdr->stor; story-- > 0;) {
    // The key of the current pack holds no date, so the slot is compared as well. In a closed pack
    // the slot is part of the key.
    if (CURPACK.name_keys[story] == name_key && CURPACK.date_slots[story] == date_slot) {
      return story;
    }
  }
  return NONE;
}

u16 Find_Name_Story_In_Pack(u16 pack, u16 day_index, u8 feed, u16 seq) {
  const Gate_Pass pass;
  const u16 slot = Find_Name_Code_In_Pack(pack, day_index);
  if (slot == NONE) return NONE;
  const PACK_HDR& hdr = Pack_Hdrs[pack];
  // Names are sorted by date slot, and each date records its last position. If the slot before
  // ends at 41 and this one at 57, the search covers 42 to 57, which is 16 entries.
  const int first = slot == 0 ? 0 : hdr.datetab[slot - 1].last_name + 1;
  const int last = hdr.datetab[slot].last_name;
  if (first > last) return NONE;
  return Find_Name_In_Pack(pack, Make_Key24(feed, seq, slot), first, last - first + 1);
}

u16 Find_Name_Code_In_Pack(u16 pack, u16 day_index) {
  const Gate_Pass pass;
  // Asking for story 0 turns away a pack with nothing stored before its header is used.
  if (!Is_Stored({pack, 0})) return NONE;
  const auto dates = std::span(Pack_Hdrs[pack].datetab).first(Pack_Hdrs[pack].ndates);
  const auto found = std::ranges::lower_bound(dates, day_index, {}, &DATE_ENTRY::day_index);
  // lower_bound gives the first date not below the one sought, which may be a later date or the
  // end.
  if (found == dates.end() || found->day_index != day_index) return NONE;
  return static_cast<u16>(found - dates.begin());
}

u16 Find_Name_In_Pack(u16 pack, u32 dated_key, u16 first, u16 count) {
  const Gate_Pass pass;
  // Keeps the search inside the names of stored stories, and the pack inside the table of headers.
  if (pack >= npacks || first + count > Pack_Hdrs[pack].stor) return NONE;
  std::vector<NAME_ENTRY> names(count);
  if (Read_Name_Idx(pack, first, names) != DB_OK) return NONE;
  const auto found =
      std::ranges::lower_bound(names, dated_key, {}, [](NAME_ENTRY name) { return name.key; });
  if (found == names.end() || found->key != dated_key) return NONE;
  const STORY_ID id{pack, found->story};
  // The story number comes from the file, so it is checked before it is handed out.
  return Is_Stored(id) ? id.story : NONE;
}

int Read_Name_Idx(u16 pack, u16 first, std::span<NAME_ENTRY> entries) {
  if (first + entries.size() > MAX_STORIES) return DB_READ_FAILED;
  const Gate_Pass pass;
  const Region region = Name_Idx_Slot(pack).Items<NAME_ENTRY>(first, entries.size());
  return Read_Region(region, Bytes_Of(entries));
}

int Read_Name_Idx_Keys(u16 pack, std::span<u32, MAX_STORIES> keys) {
  const Gate_Pass pass;
  // Reads the slot as bare keys without checking its layout; the caller has to know that the
  // pack's sorted entries have not replaced them.
  return Read_Region(Name_Idx_Slot(pack), Bytes_Of(keys));
}

}  // namespace karvelon

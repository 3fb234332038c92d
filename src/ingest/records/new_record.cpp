/*
 * Enters a story in the tables of the current pack. Add_Story_Record makes the checks and the save
 * that can refuse a story first, and then fills the tables under Cur_Pack_Sem. The steps that fill
 * them take hdr.stor as the number of the story being entered, so it is raised last.
 */
#include "ingest/records/new_record.h"

#include <algorithm>

#include "format/keys.h"
#include "storage/story_store.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "storage/tables/users.h"

namespace karvelon {
namespace {

bool Begins_New_Day(const PACK_HDR& hdr, u32 day) { return day > hdr.daytab[hdr.dt].date; }

// The first story of a pack starts its calendar.
bool Has_Room_For_Dates(const PACK_HDR& hdr, const STORY_RECORD& record) {
  if (hdr.stor == 0) return true;
  // A new day goes to entry dt + 1, so none can begin once dt is MAX_DAYS.
  if (hdr.dt >= MAX_DAYS && Begins_New_Day(hdr, record.story_time.Date())) return false;
  return hdr.ndates < MAX_DATES || Find_Name_Code_Cur(Date_Index(record.date)) != NONE;
}

void Start_Calendar(PACK_HDR& hdr, u32 day) {
  // The first day stands in entry 1 already, so Enter_Day adds none for the first story.
  hdr.daytab[0] = hdr.daytab[1] = {day, 0};
  hdr.dt = 1;
  hdr.ndates = 0;
  hdr.time = 0;
}

// A story that is dated before the newest day counts for that day.
void Enter_Day(PACK_HDR& hdr, u32 day) {
  if (Begins_New_Day(hdr, day)) hdr.daytab[++hdr.dt].date = day;
  // Overwritten by each story, so it ends as the day's last: with stories 0 to 4 on one day and 5
  // on the next, entry 1 keeps 4 and entry 2 gets 5.
  hdr.daytab[hdr.dt].story = hdr.stor;
}

// Only a change of minute adds an entry, with its first story: minutes 600, 600, 601 for stories 0
// to 2 give {600, 0} and {601, 2}.
void Enter_Minute(PACK_HDR& hdr, u16 minute) {
  if (hdr.time == 0 || CURPACK.time_tab[hdr.time - 1].minute != minute) {
    CURPACK.time_tab[hdr.time++] = {minute, hdr.stor};
  }
}

void Enter_Name(PACK_HDR& hdr, u16 day_index, u32 name_key) {
  u16 slot = Find_Name_Code_Cur(day_index);
  if (slot == NONE) {
    slot = hdr.ndates++;
    hdr.datetab[slot].day_index = day_index;
  }
  // The slot is kept in one byte, so MAX_DATES must not exceed 256.
  CURPACK.date_slots[hdr.stor] = static_cast<u8>(slot);
  CURPACK.name_keys[hdr.stor] = name_key;
}

void Enter_Story_Sets(PACK_HDR& hdr, const STORY_RECORD& record, bool temporary) {
  const u16 story = hdr.stor;
  Bms_For_Each(record.prf_hits, [&](u16 profile) { Bms_Set(CURPACK.palert_bms[profile], story); });
  if (Has_Feed_Slot(record.feedId)) {
    const u8 feed_slot = Feed_Slot_Map[record.feedId];
    Bms_Set(CURPACK.src_bms[feed_slot], story);
    ++Feed_Knt[feed_slot][CURPACK.cur_packid].count;
  }
  Bms_Set(hdr.livebms, story);
  if (temporary) Bms_Set(hdr.tempbms, story);
}

}  // namespace

// Nothing fails once the text is in the cache, which a refused story would leave for the next
// flush to write.
int Add_Story_Record(const STORY_RECORD& record, bool temporary) {
  if (!Has_Room_For_Dates(*CURPACK.cur_hdr, record)) return DB_PACK_FULL;
  const int stored_length = Save_Story_Text(Save_Kind::Shared);
  if (stored_length < 0) return stored_length;

  const Lock lock(CURPACK.Cur_Pack_Sem);
  PACK_HDR& hdr = *CURPACK.cur_hdr;
  if (hdr.stor == 0) Start_Calendar(hdr, record.story_time.Date());

  // Story n takes the place of story n - Hdr_Ring_Size.
  CURPACK.hdr_ring[hdr.stor % Hdr_Ring_Size] = record;
  Enter_Story_Sets(hdr, record, temporary);
  Advance_Text_Offset(static_cast<u16>(stored_length));
  Enter_Day(hdr, record.story_time.Date());
  Enter_Minute(hdr, record.story_time.Minute_Of_Day());
  Enter_Name(hdr, Date_Index(record.date), record.name_key);
  ++hdr.stor;
  return DB_OK;
}

// Offsets count from the start of a segment: 300 bytes stored at SEGMENT_SIZE - 100 put the next
// story at 200 and raise nseg by one. It rises by one at most, so a text may cross only one
// boundary.
void Advance_Text_Offset(u16 length) {
  PACK_HDR& hdr = *CURPACK.cur_hdr;
  const u16 next_story = hdr.stor + 1;
  const u32 end = CURPACK.text_offsets[hdr.stor] + length;
  hdr.segtab[hdr.nseg] = next_story;
  if (end >= SEGMENT_SIZE && hdr.nseg < MAX_SEGMENTS) ++hdr.nseg;
  CURPACK.text_offsets[next_story] = end % SEGMENT_SIZE;
  hdr.txtsize += length;
}

// Entries from ndates on may be left from an earlier calendar and are not searched.
u16 Find_Name_Code_Cur(u16 day_index) {
  const auto dates = std::span(CURPACK.cur_hdr->datetab).first(CURPACK.cur_hdr->ndates);
  const auto found = std::ranges::find(dates, day_index, &DATE_ENTRY::day_index);
  return found == dates.end() ? NONE : static_cast<u16>(found - dates.begin());
}

}  // namespace karvelon

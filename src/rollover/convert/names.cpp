/*
 * Orders the closing pack's story names and makes the date directory match. The directory is
 * sorted first, because each story's key holds the new slot of its date; the stories counted for
 * each date then give the place where its names end. CURPACK.date_slots keeps the old slots, so a
 * second run would read them against a directory that is sorted already.
 */
#include "rollover/convert/names.h"

#include <algorithm>

#include "format/keys.h"
#include "platform/log.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

bool Cmp_Date_Entry(const DATE_ENTRY& a, const DATE_ENTRY& b) { return a.day_index < b.day_index; }

// The story number settles equal keys, since std::ranges::sort does not keep their order.
bool Cmp_Story_Key(const NAME_ENTRY& a, const NAME_ENTRY& b) {
  return a.key != b.key ? a.key < b.key : a.story < b.story;
}

// Gives the new slot of each old one.
std::array<u8, MAX_DATES> Sort_Dates(std::span<DATE_ENTRY> dates) {
  // Until the names are sorted, `last_name` is free to carry the old slot along.
  for (size_t slot = 0; slot < dates.size(); ++slot) dates[slot].last_name = slot;
  std::ranges::stable_sort(dates, Cmp_Date_Entry);
  std::array<u8, MAX_DATES> new_slots{};
  // Days 7, 3, 5 in slots 0, 1, 2 sort to 3, 5, 7 and carry the old slots 1, 2, 0, so new_slots
  // becomes 2, 0, 1.
  for (size_t slot = 0; slot < dates.size(); ++slot) new_slots[dates[slot].last_name] = slot;
  return new_slots;
}

int Inconsistent() {
  Log_Error("Inconsistency in Convert_Name");
  return DB_INCONSISTENT;
}

}  // namespace

int Convert_Name() {
  PACK_HDR& hdr = *CURPACK.cur_hdr;
  const auto dates = std::span(hdr.datetab).first(hdr.ndates);
  const auto names = std::span(Name_Idx_Buf).first(hdr.stor);
  const auto new_slots = Sort_Dates(dates);

  std::array<u16, MAX_DATES> stories_of_date{};
  for (u16 story = 0; story < hdr.stor; ++story) {
    if (CURPACK.date_slots[story] >= dates.size()) return Inconsistent();
    const u8 slot = new_slots[CURPACK.date_slots[story]];
    const Story_Name name = Split_Key11(CURPACK.name_keys[story]);
    names[story] = {Make_Key24(name.feed, name.seq, slot), story};
    ++stories_of_date[slot];
  }
  std::ranges::sort(names, Cmp_Story_Key);

  u16 end = 0;
  for (size_t slot = 0; slot < dates.size(); ++slot) {
    // Counts of 2 and 3 give the last names 1 and 4. An empty first date would make end - 1 wrap
    // to 65535.
    if (stories_of_date[slot] == 0) return Inconsistent();
    end += stories_of_date[slot];
    dates[slot].last_name = end - 1;
  }
  return DB_OK;
}

}  // namespace karvelon

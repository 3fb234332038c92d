/*
 * Turns dates and minutes into runs of stories. Packs are visited from newest to oldest, their day
 * tables narrow the search to the stories of a day, and a binary search in the pack's minute table
 * narrows it to a minute. The current pack's minute table is in memory, while those of other packs
 * are read into one shared buffer under the file's lock. A minute without stories gives its
 * neighbours, which may lie in two different packs.
 */
#include "ingest/lookup/time_lookup.h"

#include <algorithm>

#include "storage/files/transfer.h"
#include "storage/query_gate.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

// The packs that have days, newest first. A header's state does not matter: the open has emptied
// the unfinished packs, and a save marks the current one while lookups run.
std::vector<u16> Dated_Packs() {
  std::vector<u16> packs;
  for (u16 age = 0; age < npacks; ++age) {
    const u16 pack = Pack_Before(CURPACK.cur_packid, age);
    if (Is_Stored({pack, 0}) && Pack_Hdrs[pack].dt != 0) packs.push_back(pack);
  }
  return packs;
}

// Stories that arrive out of order leave the table unsorted, so the order of the probes matters.
int Search_Minutes(std::span<const MINUTE_REF> table, u16 stories, u16 minute, Story_Run& run) {
  const int count = static_cast<int>(table.size());
  int low = 0;
  for (int high = count - 1; low <= high;) {
    const int middle = (low + high) / 2;
    const int order = Cmp_Time_Entry(table[middle], minute, run);
    if (order == 0) {
      run.first = table[middle].story;
      // An entry names the first story of its minute, so the run ends before the next entry's
      // story, or at the pack's last story. With entries for minute 600 at story 10 and 605 at
      // story 14, minute 600 gives 10 to 13, which is 4 stories.
      run.last = (middle + 1 < count ? table[middle + 1].story : stories) - 1;
      return run.first <= run.last && run.last < stories ? run.last - run.first + 1
                                                         : DB_READ_FAILED;
    }
    order < 0 ? low = middle + 1 : high = middle - 1;
  }
  if (low == count) return MINUTE_AFTER_PACK;
  if (low == 0) return MINUTE_BEFORE_PACK;
  // `low` is now the first entry above the minute. With the same entries, 602 gives stories 13 and
  // 14. As the bounds of `run` only steer the comparison, either neighbour may belong to another
  // day.
  run.last = table[low].story;
  run.first = run.last - 1;
  return run.first < run.last && run.last < stories ? 2 : DB_READ_FAILED;
}

// Like Time_Range_In_Pack, among the stories of one day.
int Time_Range_Of_Day(u16 pack, u32 date, u16 minute, Story_Run& run) {
  const PACK_HDR& hdr = Pack_Hdrs[pack];
  if (date < hdr.daytab[0].date) return MINUTE_BEFORE_PACK;
  if (date > hdr.daytab[hdr.dt].date) return MINUTE_AFTER_PACK;
  run = Run_Of_Days(hdr, date, date);
  return Time_Range_In_Pack(pack, minute, run);
}

}  // namespace

u32 Nth_Previous_Date(u32 date, u16 n) {
  const Gate_Pass pass;
  int days = 0;
  for (const u16 pack : Dated_Packs()) {
    const PACK_HDR& hdr = Pack_Hdrs[pack];
    for (u16 entry = hdr.dt; entry > 0; --entry) {
      // Lowering `date` to each day counted keeps a day that spans two packs from being counted
      // twice.
      if (hdr.daytab[entry].date >= date) continue;
      date = hdr.daytab[entry].date;
      if (++days == n) return date;
    }
  }
  return 0;
}

u16 Nth_Previous_Date_Pack(u32 date, u16 n) {
  const Gate_Pass pass;
  u16 reached = CURPACK.cur_packid;
  int days = 0;
  for (const u16 pack : Dated_Packs()) {
    if (days >= n) break;
    const PACK_HDR& hdr = Pack_Hdrs[pack];
    // A last day that equals `date` is left out: a pack of three days then adds two. Entry 0 gives
    // the date that the next older pack is compared with.
    days += hdr.daytab[hdr.dt].date < date ? hdr.dt : hdr.dt - 1;
    date = hdr.daytab[0].date;
    reached = pack;
  }
  return reached;
}

Story_Run Run_Of_Days(const PACK_HDR& hdr, u32 from, u32 to) {
  Story_Run run{0, 0};
  // An entry holds the last story of its day. If three days end at stories 99, 249 and 400, the
  // second runs from 100 to 249. A date that falls between the second and third gives 250 to 249,
  // an empty run.
  for (const DAY_ENTRY day : std::span(hdr.daytab).subspan(1, hdr.dt)) {
    if (day.date < from) run.first = day.story + 1;
    if (day.date <= to) run.last = day.story;
  }
  return run;
}

int Cmp_Time_Entry(MINUTE_REF entry, u16 minute, Story_Run run) {
  // The story is compared before the minute, because minutes start again each day. In an empty run
  // such as 250 to 249 no entry can match, and the search ends at the gap between the days.
  if (entry.story < run.first) return -1;
  if (entry.story > run.last) return 1;
  return entry.minute - minute;
}

int Time_Range_In_Pack(u16 pack, u16 minute, Story_Run& run) {
  const Gate_Pass pass;
  if (!Is_Stored({pack, 0}) || Pack_Hdrs[pack].time == 0) return 0;
  const PACK_HDR& hdr = Pack_Hdrs[pack];
  if (pack == CURPACK.cur_packid) {
    return Search_Minutes(std::span(CURPACK.time_tab).first(hdr.time), hdr.stor, minute, run);
  }
  // The lock is held through the search as well as the read, since another lookup would overwrite
  // the shared buffer.
  const Lock lock(Db_Files[TIME_IDX].mutex);
  const auto table = std::span(Time_Idx_Buf).first(hdr.time);
  if (const int rc = Read_Region(Time_Idx_Slot(pack), Bytes_Of(table))) return rc;
  return Search_Minutes(table, hdr.stor, minute, run);
}

int Locate_Minute(u32 date, u16 minute, Story_Range& range) {
  if (minute >= MINUTES_PER_DAY) return 0;
  const Gate_Pass pass;
  STORY_ID first = NO_STORY;
  STORY_ID last = NO_STORY;
  for (const u16 pack : Dated_Packs()) {
    const bool found = !first.Is_None();  // in a newer pack
    Story_Run run{};
    const int rc = Time_Range_Of_Day(pack, date, minute, run);
    if (rc == DB_READ_FAILED) return rc;
    // Until something is found, each older pack that still begins too late replaces the upper
    // neighbour with its own first story.
    if (rc == MINUTE_BEFORE_PACK && !found) last = {pack, 0};
    if (rc == MINUTE_AFTER_PACK) {
      // The minute falls between this pack and the newer one, so this pack's last story is the
      // lower neighbour.
      if (!found) first = {pack, static_cast<u16>(Pack_Hdrs[pack].stor - 1)};
      break;
    }
    if (rc > 0) {
      // `last` comes from the newest pack with a match, while `first` moves back as older packs
      // continue the run.
      if (!found) last = {pack, run.last};
      first = {pack, run.first};
      if (run.first != 0) break;  // else the minute may begin in the pack before
    }
  }
  // With only an upper neighbour, or only a lower one, both ends of the range become that story.
  if (first.Is_None()) first = last.Is_None() ? STORY_ID{Pack_After(CURPACK.cur_packid), 0} : last;
  range = {first, last.Is_None() ? first : last};
  return 1;
}

}  // namespace karvelon

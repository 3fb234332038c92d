/*
 * Pages through an object's stories by moving a cursor over the bitmap of one pack. The two page
 * readers share Fill_Page, which loads a record for each story, while Find_View_Stories gathers
 * only ids and carries on from pack to pack. Counts are 0 or more and failures negative, so one
 * int carries either.
 */
#include "search/pages/headline_pages.h"

#include <algorithm>

#include "ingest/records/story_records.h"
#include "search/objects/object_bitmap.h"
#include "storage/query_gate.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

// Steps through a set of one pack's stories.
class Story_Cursor {
 public:
  Story_Cursor(const STORY_BMS& stories, STORY_ID start, Paging direction)
      : stories_(stories), forward_(direction == Paging::Forward), at_(start.story) {
    // Brings a start beyond the pack's end down to its newest story. An empty pack gives 0 - 1 =
    // -1, which Next() takes as the end.
    if (!forward_) at_ = std::min(at_, Pack_Hdrs[start.pack].stor - 1);
  }

  // NONE at the end.
  u16 Next() {
    if (at_ < 0) return NONE;
    const u16 story = forward_ ? Bms_Next(stories_, at_) : Bms_Prev(stories_, at_);
    // Going backward past story 0 leaves -1, which is why the position is a signed int and not a
    // u16.
    if (story != NONE) at_ = forward_ ? story + 1 : story - 1;
    return story;
  }

 private:
  // Only a reference, so the bitmap must outlive the cursor.
  const STORY_BMS& stories_;
  bool forward_;
  int at_;
};

int Fill_Page(const STORY_BMS& stories, STORY_ID start, Paging direction,
              std::span<Page_Line> page) {
  Story_Cursor cursor(stories, start, direction);
  int count = 0;
  for (Page_Line& line : page) {
    const u16 story = cursor.Next();
    if (story == NONE) break;
    if (const int rc = Get_Story_Record({start.pack, story}, line.record)) return rc;
    line.story = story;
    // Counted within the object's stories: in a set of 2, 5 and 9, story 5 gets ordinal 1.
    line.ordinal = Bms_Rank(stories, story, false);
    ++count;
  }
  return count;
}

}  // namespace

int Read_View_Page(u16 user, Object_Id id, STORY_ID start, Paging direction,
                   std::span<Page_Line> page, BMS_SUM& summary) {
  if (page.size() > MAX_PAGE_LINES) return DB_OUT_OF_RANGE;
  const Gate_Pass pass;
  STORY_BMS stories;
  // This also refuses a pack beyond the ring, before the cursor uses the number as an index into
  // Pack_Hdrs.
  if (const int rc = Get_Object_Bitmap(id, start.pack, user, stories)) return rc;
  summary = Bms_Summary(stories);
  // A forward page from a story not yet stored is empty but still comes with the summary. Backward
  // needs no such test, as the cursor moves the start down.
  if (direction == Paging::Forward && !Is_Stored(start)) return 0;
  return Fill_Page(stories, start, direction, page);
}

int Read_Latest_Page(u16 pack, const STORY_BMS& stories, std::span<Page_Line> page,
                     BMS_SUM& summary) {
  if (pack >= npacks) return DB_OUT_OF_RANGE;
  const Gate_Pass pass;
  const int count = Fill_Page(stories, {pack, NONE}, Paging::Backward, page);
  if (count >= 0) summary = Bms_Summary(stories);
  return count;
}

int Find_View_Stories(u16 user, Object_Id id, STORY_ID start, Paging direction,
                      std::span<STORY_ID> found) {
  if (start.pack >= npacks) return DB_OUT_OF_RANGE;
  const Gate_Pass pass;
  const bool forward = direction == Paging::Forward;
  // The newest pack ends a forward search and the oldest a backward one. In a ring of 10 with
  // current pack 3, going backward from 1 visits 1, 0, 9 and so on down to 4.
  const u16 last_pack = forward ? CURPACK.cur_packid : Pack_After(CURPACK.cur_packid);
  size_t count = 0;
  while (count < found.size()) {
    STORY_BMS stories;
    // An empty pack is passed over before a view or query gets computed for it.
    if (Pack_Hdrs[start.pack].stor != 0 &&
        Get_Object_Bitmap(id, start.pack, user, stories) == DB_OK) {
      Story_Cursor cursor(stories, start, direction);
      for (u16 story = cursor.Next(); story != NONE && count < found.size();
           story = cursor.Next()) {
        found[count++] = {start.pack, story};
      }
    }
    // Tested after the pack was searched, so the last one is included. Later packs are entered at
    // their near end: story 0 going forward, the newest going backward.
    if (start.pack == last_pack) break;
    start = forward ? STORY_ID{Pack_After(start.pack), 0} : STORY_ID{Pack_Before(start.pack), NONE};
  }
  return static_cast<int>(count);
}

}  // namespace karvelon

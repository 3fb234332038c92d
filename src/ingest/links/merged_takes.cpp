/*
 * Joins the takes of the selected link into one story: the heading of the first, the profile hits
 * of all, and each take's EM/LNM block and expanded text. The result is built in a local value and
 * moved to the caller at the end, so a failure leaves the caller's as it was. Any failed take ends
 * the merge, unlike the listing of a link story, which passes over takes that are gone.
 */
#include "ingest/links/merged_takes.h"

#include "format/stored_story.h"
#include "ingest/links/linking.h"
#include "ingest/parse/story_buffer.h"
#include "ingest/records/story_records.h"
#include "storage/status.h"
#include "storage/story_store.h"
#include "storage/tables/memory.h"

namespace karvelon {
namespace {

// An extra part the size of a profile bitmap names profiles to be ruled out.
int Read_Take(STORY_ID id, MERGED_TAKE& take, PROFILE_BMS& ruled_out) {
  Stored_Story story;
  if (const int rc = Read_Story(id, story); rc < 0) return rc;
  const auto block = Emlnm_Of(Tail_Of(story.bytes));
  if (!block) return DB_FAILED;
  if (block->extra.size() == ruled_out.size()) Bms_Or(ruled_out, block->extra);

  // The whole stored story serves as the upper limit for the copy; the vector is then cut to the
  // end that the copy reports.
  take.emlnm.resize(story.bytes.size());
  const auto end = Copy_Story_EMLNM(block->bytes, take.emlnm);
  if (!end) return DB_FAILED;
  take.emlnm.resize(*end);

  take.text.resize(Lzw_Text_Length(story.bytes));
  if (Lzw_Expand(story.bytes, take.text) < 0) return DB_FAILED;
  take.text.resize(Up_To_Nul(take.text).size());
  return DB_OK;
}

int Merge_Selected_Link(Merged_Link& merged) {
  const LINK_RECORD& links = *Db_Links.record;
  if (Selected_Link == NONE || !Bms_Test(links.list.has_bitmap, Selected_Link)) return DB_FAILED;

  Merged_Link whole{};
  // Extend_Link has already joined the bitmaps of later takes into this one, so the loop gathers
  // just the profile hits.
  whole.bitmap = links.bitmaps[Selected_Link];
  PROFILE_BMS ruled_out{};
  for (const STORY_ID id : Takes_Of(links, Selected_Link)) {
    STORY_RECORD record;
    if (Get_Story_Record(id, record) != DB_OK) return DB_FAILED;
    // The heading is set before emplace_back below, while the empty list still marks the first
    // take.
    if (whole.takes.empty()) {
      whole.heading = {record.story_time, record.headline, record.feedId, id};
    }
    Bms_Or(whole.prf_hits, record.prf_hits);
    if (const int rc = Read_Take(id, whole.takes.emplace_back(), ruled_out)) return rc;
  }
  // Done after the loop, so that a take rules a profile out for the whole link. If the first take
  // hits 5 and 9 and the second rules out 9, only 5 is left.
  Bms_And_Not(whole.prf_hits, ruled_out);
  merged = std::move(whole);
  return static_cast<int>(merged.takes.size());
}

}  // namespace

int Merge_Link_Takes(Merged_Link& merged) {
  int rc = DB_FAILED;
  // A failure to allocate is given by the wrapper itself; otherwise the result is what the merge
  // left in rc.
  if (const int failed = Allocating([&] { rc = Merge_Selected_Link(merged); })) return failed;
  return rc;
}

}  // namespace karvelon

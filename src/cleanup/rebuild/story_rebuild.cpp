/*
 * Prepares the story in hand for Process_Story by building its header, its part table and its text
 * layout. A story from the Backup arrives with record and text filled in, while
 * Make_Link_Story_Header replaces both for a link story. Either way Make_Stybuf comes last, as it
 * reads what they left in the shared Story_In_Hand.
 */
#include "cleanup/rebuild/story_rebuild.h"

#include <algorithm>

#include "cleanup/switches.h"
#include "format/keys.h"
#include "ingest/feeds.h"
#include "ingest/links/link_story.h"
#include "ingest/parse/headline_check.h"
#include "ingest/parse/story_text.h"
#include "ingest/process_story.h"
#include "storage/status.h"

namespace karvelon {
namespace {

// They announce a continuation with a placeholder story, which is worthless once that has come.
constexpr Feed_Set MORE_FEEDS{5, 6, 22, 23, 24, 25, 30};

// Every condition must hold, so a story dated after Cutoff_Date, or without a last or a next link
// reference, is kept whatever its text says.
bool Is_Old_More_Story(const STORY_RECORD& record, std::string_view body) {
  const std::string_view headline = Headline_Text(record.headline);
  return MORE_FEEDS.Has(record.feedId) && record.story_time.Date() <= Cutoff_Date &&
         (headline.starts_with('*') || headline.starts_with("@*")) &&
         !record.link_refs.last.Is_None() && !record.link_refs.next.Is_None() &&
         body.starts_with("  (MORE) ");
}

}  // namespace

int Make_Stybuf(Story_In_Hand& story, bool temporary, const Indexed_Section& indexed) {
  const STORY_RECORD& record = story.record;
  story.hdr = Stored_Story_Header(record);
  if (const int rc = Lay_Out_Stored_Story(record, story.text, temporary, story.stybuf, indexed)) {
    return rc;
  }

  // The layout has just written this table, so a failed layout has to return before the body is
  // looked up through it.
  const auto parts = Load<STORY_PARTS>(story.stybuf);
  const std::string_view body = Text_Of(story.stybuf).substr(parts.body_off, parts.body_len);
  return Delete_More_Stories && Is_Old_More_Story(record, body) ? 1 : 0;
}

void Make_Link_Story_Header(Story_In_Hand& story) {
  STORY_RECORD& record = story.record;
  record = Link_Story_Template;
  record.story_time = Last_Story_Hdr.story_time;
  record.date = record.story_time.Date();
  record.name_key = Make_Key11(record.feedId, NONE);
  record.take_ref = 0;
  record.take_key = 0;
  record.link_key = {};
  record.link_refs = NO_LINK_REFS;
  record.take_links = NO_TAKE_LINKS;

  // No other parts precede the text here, so it starts right behind the table.
  STORY_PARTS parts{};
  parts.head_off = sizeof parts;
  Store(story.stybuf, 0, parts);
  const std::string_view text = Story_Text();
  assert(text.size() + LAYOUT_GROWTH < TEXT_LIMIT);
  story.text = {story.text_buf.data(), text.size()};
  std::ranges::copy(text, story.text_buf.begin());
}

}  // namespace karvelon

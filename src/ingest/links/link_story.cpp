/*
 * Writes the list of a closed link's takes into the shared story text and then releases the link.
 * The opening is written when the first take is looked up, one line follows for each take that
 * still has a record, and the headline and feed go into the template. Listing has to come before
 * the release, which frees the headers being read and moves the selection.
 */
#include "ingest/links/link_story.h"

#include <algorithm>

#include "ingest/feeds.h"
#include "ingest/links/linking.h"
#include "ingest/parse/story_text.h"
#include "ingest/records/story_records.h"
#include "platform/host/console.h"
#include "storage/status.h"

namespace karvelon {
namespace {

constexpr size_t MAX_TITLE_LENGTH = 116;
// This leaves room for the lines that a story gains when it is stored.
constexpr size_t MAX_LIST_END = 63000;

// Indexed by the status of a link's head, so the order has to follow the status values.
constexpr std::array STATUS_NAMES{"", "Completed", "More than maximum takes",
                                  "Too Long to complete", "More than allowable link stories"};

// Fills the template and begins the text. A link whose first take is gone has no title.
void Begin_Link_Story(const LINK_HDR& head, const STORY_RECORD* first) {
  Headline& headline = Link_Story_Template.headline;
  // The NUL behind the prefix leaves a complete headline when there is no first take to copy from.
  char* const rest = std::ranges::copy(LINK_STORY_PREFIX, headline.data()).out;
  *rest = '\0';
  Link_Story_Template.feedId = static_cast<u8>(head.feedId);

  Clear_Story_Text();
  if (first != nullptr) {
    // The prefix takes up 12 characters of the field, so the last 12 of the take's headline field
    // are left off.
    std::copy_n(first->headline.data(), headline.size() - LINK_STORY_PREFIX.size(), rest);
    std::string_view title = Headline_Text(headline).substr(0, MAX_TITLE_LENGTH);
    // Without a '>' find gives npos, and the title stays whole.
    if (PARENTHESIS_FEEDS.Has(Link_Story_Template.feedId)) title = title.substr(0, title.find('>'));
    Append_Story_Text(title);
  }
  Append_Story_Text(
      Format("(%s)\r\n\r\nThe following is the list of headlines for the linked story:\r\n\r\n",
             STATUS_NAMES[head.status]));
}

bool Append_Take_Line(STORY_ID id, const STORY_RECORD& record) {
  const DB_TIME time = record.story_time;
  const std::string line = Format("%u:%u %02d/%02d/%02d %02d:%02d %s\r\n", id.pack, id.story,
                                  time.month, time.day, time.year % 100, time.hour, time.minute,
                                  std::string(Headline_Text(record.headline)).c_str());
  // The line is tested before it is added, so the text holds whole lines. At 62950 characters a
  // line of 50 still fits, and one of 51 ends the list.
  if (Story_Text().size() + line.size() > MAX_LIST_END) return false;
  Append_Story_Text(line);
  return true;
}

// Gives the number of takes listed, or a failure.
int List_Takes(const LINK_RECORD& links, u16 head) {
  const std::vector<STORY_ID> takes = Takes_Of(links, head);
  int listed = 0;
  for (size_t i = 0; i < takes.size(); ++i) {
    STORY_RECORD record;
    const int rc = Get_Story_Record(takes[i], record);
    // This stands before the checks of rc, so that the text gets its opening even when the first
    // take is gone.
    if (i == 0) Begin_Link_Story(links.hdrs[head], rc == DB_OK ? &record : nullptr);
    if (rc == DB_OUT_OF_RANGE) continue;
    if (rc != DB_OK) return rc;
    if (!Append_Take_Line(takes[i], record)) break;
    ++listed;
  }
  Append_Story_Text(LINE_END);
  return listed;
}

}  // namespace

int Make_Link_Story() {
  if (Selected_Link == NONE) return 0;
  const int listed = List_Takes(*Db_Links.record, Selected_Link);
  // The result of the listing is looked at after the release, so a failed listing does not keep
  // the link in the table. When both fail, the listing's failure is the one given.
  const int release_rc = Release_Link(Selected_Link);
  if (listed < 0) return listed;
  if (release_rc != DB_OK) return release_rc;
  return listed > 0 ? 1 : 0;
}

}  // namespace karvelon

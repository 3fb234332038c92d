/*
 * Logs the deleted stories by feed, skipping feeds with none, then the lost stories and the total
 * out of those examined.
 */
#include "cleanup/rebuild/delete_counts.h"

#include <numeric>
#include <utility>

#include "platform/host/console.h"
#include "platform/log.h"

namespace karvelon {

void Log_Delete_Counts(const Delete_Counts& counts) {
  constexpr size_t FULL_LINE = 80;
  constexpr u16 LISTED_FEEDS = FEED_CODES - 1;  // the last code shows in the total only

  Log_Msg("Story Deleted: ");
  std::string line;
  for (u16 feed = 0; feed < LISTED_FEEDS; ++feed) {
    if (counts.by_feed[feed] != 0) line += Format("[%u,%u], ", feed, counts.by_feed[feed]);
    // The length is tested after an entry is added, so 78 characters plus "[12,345], " make a line
    // of 88.
    if (line.size() >= FULL_LINE) Log_Msg(std::exchange(line, {}));
  }
  if (!line.empty()) Log_Msg(line);

  const u32 deleted = std::reduce(counts.by_feed.begin(), counts.by_feed.end());
  Log_Msg(Format("Stories Lost=%u", counts.lost_stories));
  Log_Msg(Format("Total=%u/%u", deleted, counts.examined_stories));
}

}  // namespace karvelon

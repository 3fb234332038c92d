/*
 * Narrows a set of stories in place by the definition of a stored view. The Narrow_To_View
 * overloads read a pack's bitmaps first and touch the stories only once that has worked.
 */
#include "bitmaps/view_rules.h"

#include "bitmaps/owner_bitmaps.h"
#include "storage/status.h"

namespace karvelon {
namespace {

constexpr u8 EXCLUDING_GROUP = VIEW_GROUPS - 1;

}  // namespace

void Apply_Combined_View(const COMBINED_VIEW& view, std::span<const STORY_BMS> member_bms,
                         STORY_BMS& stories) {
  Bms_For_Each(Bytes_Of(view.used_groups), [&](u16 group) {
    const STORY_BMS hits = Union_Of(member_bms.first(view.member_count), view.group_masks[group]);
    // From stories 1, 2 and 3, a group that hits 1 and 2 leaves those two; if the excluding group
    // hits 2, only 1 stays.
    group == EXCLUDING_GROUP ? Bms_And_Not(stories, hits) : Bms_And(stories, hits);
  });
}

void Apply_Source_View(const SOURCE_VIEW& view, std::span<const STORY_BMS> feed_bms,
                       STORY_BMS& stories) {
  Bms_And(stories, Union_Of(feed_bms, view.feed_mask));
}

int Narrow_To_View(const COMBINED_VIEW& view, u16 pack, STORY_BMS& stories) {
  std::array<STORY_BMS, MAX_VIEW_MEMBERS> member_bms;
  const auto members = std::span(view.members).first(view.member_count);
  // Just the first member_count bitmaps are asked for, and Apply_Combined_View looks at no others.
  if (const int rc = Read_Profile_Bms_List(pack, members, member_bms)) return rc;
  Apply_Combined_View(view, member_bms, stories);
  return DB_OK;
}

int Narrow_To_View(const SOURCE_VIEW& view, u16 pack, STORY_BMS& stories) {
  Feed_Bitmaps feed_bms;
  if (const int rc = Read_Feed_Bms_All(pack, feed_bms)) return rc;
  Apply_Source_View(view, feed_bms, stories);
  return DB_OK;
}

}  // namespace karvelon

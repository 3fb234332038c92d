// Paging through the stories of an object. Forward is towards newer stories; the story at which a
// page starts is part of it, and going backward any number beyond a pack's end means its newest.
//
// Each fills the caller's table from its start, and gives the number of entries or a failure.
#pragma once

#include "format/records/story.h"
#include "search/objects/object_id.h"

namespace karvelon {

enum class Paging { Backward, Forward };

constexpr size_t MAX_PAGE_LINES = 22;

struct Page_Line {
  STORY_RECORD record;
  u16 story;
  u16 ordinal;  // how many of the object's stories come before it in the pack
};

// A page of at most MAX_PAGE_LINES within one pack, and the summary of the object's stories there.
[[nodiscard]] int Read_View_Page(u16 user, Object_Id id, STORY_ID start, Paging direction,
                                 std::span<Page_Line> page, BMS_SUM& summary);

// The newest of `stories`, on a page of any length.
[[nodiscard]] int Read_Latest_Page(u16 pack, const STORY_BMS& stories, std::span<Page_Line> page,
                                   BMS_SUM& summary);

// Goes on through the packs to the end of the ring, and passes over those whose stories cannot be
// had. It fails only for a start beyond the ring.
[[nodiscard]] int Find_View_Stories(u16 user, Object_Id id, STORY_ID start, Paging direction,
                                    std::span<STORY_ID> found);

}  // namespace karvelon

// The one story that is on its way from the Backup into Main.
#pragma once

#include <array>

#include "format/records/story.h"

namespace karvelon {

// What rebuilding adds to a text, at most: a NUL behind the header and one behind the body.
constexpr size_t REBUILD_GROWTH = 2;
constexpr size_t STYBUF_SIZE = 63609;
static_assert(STYBUF_SIZE >= sizeof(STORY_PARTS) + TEXT_LIMIT + REBUILD_GROWTH);

struct Story_In_Hand {
  STORY_RECORD record;           // the old one, merged with its later takes
  const STORY_BMS* link_bitmap;  // of its link in the Backup, if that has one
  NEW_STORY_HDR hdr;

  // The part table, any EM/LNM parts, and from its `head_off` on the text and a NUL.
  std::array<u8, STYBUF_SIZE> stybuf;
  // First the story as it was stored, then the place where its new text is put together.
  std::array<u8, TEXT_LIMIT + 1> work_buf;
};

}  // namespace karvelon

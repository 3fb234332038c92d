// The one story that is on its way from the Backup into Main.
#pragma once

#include <array>

#include "format/records/story.h"
#include "ingest/reading/story_layout.h"

namespace karvelon {

struct Story_In_Hand {
  STORY_RECORD record;           // the old one, merged with its later takes
  const STORY_BMS* link_bitmap;  // of its link in the Backup, if that has one
  NEW_STORY_HDR hdr;

  // The part table, any EM/LNM parts, and from its `head_off` on the parts of the text.
  std::array<u8, STYBUF_SIZE> stybuf;
  // The text as it was stored, up to its NUL.
  std::array<char, STYBUF_SIZE> text_buf;
  std::string_view text;
  // The story as it was stored, compressed.
  std::array<u8, TEXT_LIMIT + 1> work_buf;
};

}  // namespace karvelon

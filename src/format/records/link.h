// The table of links, as "linkhdr.np" holds it for each pack. A link joins the parts of a long
// story; it is a chain of headers of ten takes each, all threaded on one active list.
#pragma once

#include <array>

#include "format/bitmap.h"
#include "format/records/story.h"

namespace karvelon {

constexpr u16 MAX_LINK_HDRS = 256;
constexpr u16 TAKES_PER_HDR = 10;

enum Link_Status : u16 {
  LINK_OPEN,
  LINK_COMPLETED,
  LINK_TOO_MANY_TAKES,
  LINK_TOO_OLD,
  LINK_CROWDED_OUT,
};

struct LINK_FILE_HDR {
  u16 count;  // headers in use; `first` and `last` mean nothing while it is 0
  Bit_Set<MAX_LINK_HDRS> in_use;
  u16 first;
  u16 last;
  Bit_Set<MAX_LINK_HDRS> has_bitmap;
};
static_assert(sizeof(LINK_FILE_HDR) == 70 && offsetof(LINK_FILE_HDR, first) == 34);

struct LINK_HDR {
  u16 feedId;
  u16 minute;  // of the newest take in this header
  u16 ntakes;
  Link_Status status;  // in the head only
  std::array<STORY_ID, TAKES_PER_HDR> takes;
  Link_Key link_key;  // zero except in the head
  u16 head;           // of this header's chain
  u16 next;           // on the active list; NONE at its end
  u16 tail;           // of the chain; kept up to date in the head only
};
static_assert(sizeof(LINK_HDR) == 70);
static_assert(offsetof(LINK_HDR, link_key) == 48 && offsetof(LINK_HDR, head) == 64);

struct LINK_RECORD {
  LINK_FILE_HDR list;
  std::array<LINK_HDR, MAX_LINK_HDRS> hdrs;
  std::array<STORY_BMS, MAX_LINK_HDRS> bitmaps;  // of the heads only
};
static_assert(sizeof(LINK_RECORD) == 0x44646 && offsetof(LINK_RECORD, bitmaps) == 0x4646);

}  // namespace karvelon

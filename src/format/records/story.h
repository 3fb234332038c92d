// A story as it comes in, and the record under which it is kept.
#pragma once

#include <array>
#include <string_view>

#include "format/bitmap.h"
#include "platform/db_time.h"

namespace karvelon {

struct [[gnu::packed]] STORY_ID {
  u16 pack;
  u16 story;

  constexpr bool Is_None() const { return pack == NONE; }
  bool operator==(const STORY_ID&) const = default;
};
constexpr STORY_ID NO_STORY{NONE, NONE};

// A story's place in its link. A reference counts only where its target points back.
struct LINK_REFS {
  STORY_ID first;
  STORY_ID last;  // none while the link is open
  STORY_ID next;
  STORY_ID prev;
  bool operator==(const LINK_REFS&) const = default;
};
constexpr LINK_REFS NO_LINK_REFS{NO_STORY, NO_STORY, NO_STORY, NO_STORY};

// The newer and the older take of the same story.
struct TAKE_LINKS {
  STORY_ID next;
  STORY_ID prev;
  bool operator==(const TAKE_LINKS&) const = default;
};
constexpr TAKE_LINKS NO_TAKE_LINKS{NO_STORY, NO_STORY};

using Link_Key = std::array<u8, 16>;
using Headline = std::array<char, 121>;

constexpr std::string_view Up_To_Nul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// A headline may fill its field and have no terminator.
constexpr std::string_view Headline_Text(const Headline& headline) {
  return Up_To_Nul({headline.data(), headline.size()});
}

struct [[gnu::packed]] STORY_RECORD {
  DB_TIME story_time;
  Headline headline;
  u8 feedId;
  PROFILE_BMS prf_hits;
  u32 date;  // YYYYMMDD
  u32 name_key;
  u32 take_ref;  // this and take_key are carried for the feed, and not interpreted
  u32 take_key;
  u16 reserved;
  Link_Key link_key;
  LINK_REFS link_refs;
  TAKE_LINKS take_links;
  bool operator==(const STORY_RECORD&) const = default;
};
static_assert(sizeof(STORY_RECORD) == 315);
static_assert(offsetof(STORY_RECORD, feedId) == 128 && offsetof(STORY_RECORD, date) == 257);
static_assert(offsetof(STORY_RECORD, link_key) == 275 && offsetof(STORY_RECORD, link_refs) == 291);
static_assert(offsetof(STORY_RECORD, take_links) == 307);

// A record in which nothing has been set: every byte is 0xFF, so every reference is none.
inline STORY_RECORD Blank_Story_Record() {
  STORY_RECORD record;
  std::memset(&record, 0xFF, sizeof record);
  return record;
}

// What names a story to its readers.
struct [[gnu::packed]] STORY_HEADING {
  DB_TIME story_time;
  Headline headline;
  u8 feedId;
  STORY_ID id;
};
static_assert(sizeof(STORY_HEADING) == 133);

struct [[gnu::packed]] NEW_STORY_HDR {
  u8 unused;
  DB_TIME story_time;
  Headline headline;
  u8 feedId;
  STORY_ID new_id;  // filled in when the story is stored
  PROFILE_BMS prf_hits;
};
static_assert(sizeof(NEW_STORY_HDR) == 262 && offsetof(NEW_STORY_HDR, new_id) == 130);

// Where the parts of a story lie. Offsets count from the table's own first byte, and a part of
// length 0 is absent.
struct PART_TABLE {
  u16 feedId;
  u16 seq;
  DB_TIME story_time;
  u8 unused1;
  u16 priority;
  u16 temporary;
  u32 take_ref;
  u16 take_seq;
  u16 head_off, head_len;
  u16 body_off, body_len;
  u16 trail_off, trail_len;
  u16 ticker_off, ticker_len;
  u16 subject_off, subject_len;
  std::array<u8, 6> unused2;
  u16 extra_off, extra_len;
  u16 emlnm_w1, emlnm1_off, emlnm1_len;
  u16 emlnm_w2, emlnm2_off, emlnm2_len;
  u16 emlnm3_off, emlnm3_len, emlnm_w3;
  std::array<u8, 18> unused3;
};
static_assert(sizeof(PART_TABLE) == 88);
static_assert(offsetof(PART_TABLE, take_ref) == 16 && offsetof(PART_TABLE, head_off) == 22);
static_assert(offsetof(PART_TABLE, extra_off) == 48 && offsetof(PART_TABLE, emlnm3_off) == 64);

// The head of a story buffer; the parts follow it.
struct STORY_PARTS : PART_TABLE {
  u32 date;       // YYYYMMDD
  u32 continued;  // not 0: more takes follow
  u32 unused4;
  Link_Key link_key;
};
static_assert(sizeof(STORY_PARTS) == 116);

// The head of what may be stored raw behind a story's text. The three EM/LNM parts follow it, and
// then perhaps the extra part, whose offset in the table is stale.
struct [[gnu::packed]] EMLNM_BLOCK {
  u16 type;
  PART_TABLE table;
};
static_assert(sizeof(EMLNM_BLOCK) == 90);

constexpr u16 EMLNM_TYPE = 2;

}  // namespace karvelon

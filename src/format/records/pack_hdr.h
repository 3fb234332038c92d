// The header of one pack, the same in memory and in "header.np".
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "format/bitmap.h"
#include "format/records/story.h"

namespace karvelon {

// The state is the commit mark of a save: a pack found marked at the next open loses its stories.
constexpr u8 PACK_COMPLETE = 0;
constexpr u8 PACK_BEING_SAVED = 1;
// A roll-over has converted the pack and is about to move the ring on. Once the ring has left the
// pack, it is complete; until then it is one that is being saved.
constexpr u8 PACK_CLOSED = 2;

// The format says which table gave the pack's subject codes.
constexpr u8 OLD_PACK_FORMAT = 7;  // the built-in one
constexpr u8 New_Pack_Format = 8;  // the loaded one

// A pack's slot in its np file: the text offsets, the records, the text area.
constexpr u32 RECORDS_OFFSET = (MAX_STORIES + 1) * sizeof(u16);
constexpr u32 TEXT_AREA_OFFSET = RECORDS_OFFSET + MAX_STORIES * sizeof(STORY_RECORD);
constexpr u32 NP_SLOT_SIZE = TEXT_AREA_OFFSET + TEXT_AREA_SIZE;
static_assert(NP_SLOT_SIZE == 0x87A002);

struct [[gnu::packed]] DAY_ENTRY {
  u32 date;   // of arrival, YYYYMMDD
  u16 story;  // the last one of that day
};

struct DATE_ENTRY {
  u16 day_index;
  u16 last_name;  // in a closed pack: the date's last entry in the name table
};

struct PACK_HDR {
  u8 state;
  u8 format;
  [[gnu::packed]] u32 hdroff;
  [[gnu::packed]] u32 txtoff;
  u16 stor;  // stories
  u16 reserved1;
  u16 stptb;  // core blocks taken by function words
  u16 cwrd;   // core codes in use
  u16 cdbuf;  // core blocks
  u16 lwrd;   // local words
  u16 lbyte;  // bytes of their text
  u16 gwrd;   // global words in use
  u16 lgdbf;  // blocks of global and local words
  u16 wrefs;  // heads of global and local words
  u16 dt;     // the newest entry of daytab
  u16 time;   // entries of the minute table
  u16 subj;   // subject references
  u16 syms;   // symbol references
  u16 lsym;   // local symbols
  STORY_BMS livebms;
  STORY_BMS tempbms;
  STORY_BMS reserved2;
  u16 nseg;                                  // text segments begun
  std::array<u16, MAX_SEGMENTS + 1> segtab;  // the first story of each, then `stor`
  u32 txtsize;
  std::array<DAY_ENTRY, MAX_DAYS + 1> daytab;  // entry 0 keeps the first story
  u16 ndates;
  std::array<DATE_ENTRY, MAX_DATES> datetab;  // sorted once the pack is closed

  // An unfinished pack counts as empty, whatever its counters say.
  bool Holds_Stories() const { return state == PACK_COMPLETE && stor != 0; }
};
static_assert(sizeof(PACK_HDR) == 4404);
static_assert(offsetof(PACK_HDR, hdroff) == 0x002 && offsetof(PACK_HDR, stor) == 0x00A);
static_assert(offsetof(PACK_HDR, livebms) == 0x028 && offsetof(PACK_HDR, nseg) == 0xC28);
static_assert(offsetof(PACK_HDR, txtsize) == 0xCEC && offsetof(PACK_HDR, datetab) == 0xD34);

void Init_Pack_Hdr(PACK_HDR& hdr);

// A disk keeps a write whole or not at all only within one of its sectors.
constexpr u32 DISK_SECTOR = 512;

// Of a header that lies at `offset` in its file, the bytes up to the end of the sector that ends
// its count: what must be written last for a cut to leave the count of one save only with the
// tables written for it, or with those of the save before.
constexpr u32 Header_Head(u64 offset) {
  constexpr u32 COUNT_END = offsetof(PACK_HDR, stor) + sizeof(PACK_HDR::stor);
  const u64 end = (offset + COUNT_END + DISK_SECTOR - 1) / DISK_SECTOR * DISK_SECTOR;
  return static_cast<u32>(end - offset);
}
static_assert(Header_Head(0) == DISK_SECTOR && Header_Head(DISK_SECTOR - 4) == DISK_SECTOR + 4);

// Whether the header of a pack that holds stories is safe to use: every counter is within the
// capacity of its table, and the records and texts are where every pack has them.
bool Is_Within_Bounds(const PACK_HDR& hdr);

// Where a story's stored bytes lie in the pack's text area.
struct Text_Extent {
  u32 position;
  u16 length;
};

// The extent of a story, given its text offset and the next story's. Nothing when the header has
// no segment for it, or it would leave the text area.
std::optional<Text_Extent> Locate_Text(const PACK_HDR& hdr, u16 story, u16 offset, u16 next_offset);

}  // namespace karvelon

/*
 * Finds a story's place in a link through an index kept beside the record. Build_Link_Index
 * derives the whole index from the takes, while Set_Link_Index and Clear_Link_Index change single
 * entries. A lookup goes from the story to its entry and on to the slot, from which the chain of
 * headers gives the neighbours. Get_Link_Info takes Link_Sem itself; the other functions leave
 * locking to their callers.
 */
#include "ingest/records/link_table.h"

#include <algorithm>

#include "storage/files/config.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/memory.h"

namespace karvelon {
namespace {

constexpr u16 INDEX_BANKS = 2;

struct Take_Place {
  u16 header;
  u16 slot;
};

// Story 12 of pack 7 gives MAX_STORIES + 12, the same entry as story 12 of pack 9.
size_t Entry_Of(STORY_ID id) { return id.pack % INDEX_BANKS * size_t{MAX_STORIES} + id.story; }

std::optional<Take_Place> Find_Take(const Link_Table& table, STORY_ID id) {
  // A larger number would reach into the other bank or past the end of the index.
  if (id.story >= MAX_STORIES) return std::nullopt;
  const u16 entry = table.index[Entry_Of(id)];
  if (entry == NONE) return std::nullopt;
  const Take_Place place{static_cast<u16>(entry / TAKES_PER_HDR),
                         static_cast<u16>(entry % TAKES_PER_HDR)};
  if (table.record->hdrs[place.header].takes[place.slot] != id) return std::nullopt;
  return place;
}

// Needs a header with at least one take.
STORY_ID Newest_Take(const LINK_HDR& hdr) { return hdr.takes[hdr.ntakes - 1]; }

}  // namespace

int Alloc_Link_Buffers(Link_Table& table) {
  return Allocating([&] {
    table.record = std::make_unique<LINK_RECORD>();
    Db_Mem_Bytes += sizeof(LINK_RECORD);
    Alloc_Table(table.index, size_t{INDEX_BANKS} * MAX_STORIES);
    // An entry of 0 means header 0, slot 0, so even an empty table needs its index filled with
    // NONE.
    Build_Link_Index(table);
  });
}

void Build_Link_Index(Link_Table& table) {
  std::ranges::fill(table.index, NONE);
  Bms_For_Each(table.record->list.in_use, [&](u16 header) {
    for (u16 slot = 0; slot < table.record->hdrs[header].ntakes; ++slot) {
      Set_Link_Index(table, header, slot);
    }
  });
}

void Set_Link_Index(Link_Table& table, u16 header, u16 slot) {
  table.index[Entry_Of(table.record->hdrs[header].takes[slot])] = header * TAKES_PER_HDR + slot;
}

// Has to run while the slot still holds the story, whose number leads to the entry.
void Clear_Link_Index(Link_Table& table, u16 header, u16 slot) {
  u16& entry = table.index[Entry_Of(table.record->hdrs[header].takes[slot])];
  if (entry == header * TAKES_PER_HDR + slot) entry = NONE;
}

std::span<u16> Link_Index_Bank(Link_Table& table, u16 pack) {
  return std::span(table.index).subspan(Entry_Of({pack, 0}), MAX_STORIES);
}

std::vector<STORY_ID> Takes_Of(const LINK_RECORD& links, u16 head) {
  std::vector<STORY_ID> takes;
  For_Each_Take(links, head,
                [&](u16 header, u16 slot) { takes.push_back(links.hdrs[header].takes[slot]); });
  return takes;
}

LINK_REFS Link_Refs_At(const LINK_RECORD& links, u16 header, u16 slot) {
  const LINK_HDR& hdr = links.hdrs[header];
  const LINK_HDR& head = links.hdrs[hdr.head];
  LINK_REFS refs{head.takes[0], Newest_Take(links.hdrs[head.tail]), NO_STORY, NO_STORY};

  if (slot + 1 < hdr.ntakes) {
    refs.next = hdr.takes[slot + 1];
  } else if (header != head.tail) {
    refs.next = links.hdrs[hdr.next].takes[0];
  }

  if (slot > 0) {
    refs.prev = hdr.takes[slot - 1];
  } else if (header != hdr.head) {
    // Headers are chained forward only, so the one before is sought from the head: in a chain 4,
    // 9, 2, slot 0 of header 2 gets the newest take of header 9.
    const LINK_HDR* before = &head;
    while (before->next != header) before = &links.hdrs[before->next];
    refs.prev = Newest_Take(*before);
  }
  return refs;
}

const STORY_BMS* Find_Link_Bitmap(const Link_Table& table, STORY_ID id) {
  const auto place = Find_Take(table, id);
  if (!place) return nullptr;
  const LINK_RECORD& links = *table.record;
  const u16 head = links.hdrs[place->header].head;
  return Bms_Test(links.list.has_bitmap, head) ? &links.bitmaps[head] : nullptr;
}

std::optional<LINK_REFS> Get_Link_Info(const Link_Table& table, STORY_ID id) {
  const u16 newer_pack = &table == &Db_Links ? CURPACK.cur_packid : table.pack;
  if (id.pack != newer_pack && id.pack != Pack_Before(newer_pack)) return std::nullopt;

  const Lock lock(Link_Sem);
  const auto place = Find_Take(table, id);
  if (!place) return std::nullopt;
  const LINK_RECORD& links = *table.record;
  LINK_REFS refs = Link_Refs_At(links, place->header, place->slot);
  // Link_Refs_At gives the newest take whatever the status; here it is withheld while the link is
  // open.
  if (links.hdrs[links.hdrs[place->header].head].status == LINK_OPEN) refs.last = NO_STORY;
  return refs;
}

}  // namespace karvelon

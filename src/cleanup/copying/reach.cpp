/*
 * Gathers a bitmap of packs from two places in the copy's source: the previous takes named by the
 * range's story records, and the takes listed in the link record of the pack just before the
 * range. Bits are only added, so the caller starts with a cleared bitmap, and packs inside the
 * range may be marked too.
 */
#include "cleanup/copying/reach.h"

#include <algorithm>
#include <vector>

#include "cleanup/backup/old_packs.h"
#include "storage/status.h"

namespace karvelon {
namespace {

// An id whose pack is not below npacks names no pack of the ring and is passed over.
void Note(PACK_BMS& reached, STORY_ID id) {
  if (id.pack < npacks) Bms_Set(reached, id.pack);
}

int Note_Previous_Takes(File_Pairs& files, u16 pack, PACK_BMS& reached) {
  PACK_HDR hdr{};
  if (const int rc = files.Read_Source(Header_Slot(pack), Bytes_Of(hdr))) return rc;
  if (!hdr.Holds_Stories()) return DB_OK;

  const size_t stories = std::min(hdr.stor, MAX_STORIES);
  std::vector<STORY_RECORD> block;
  // With blocks of 100, 250 stories are read as 100, 100 and 50; the step is the size of the block
  // just read.
  for (size_t first = 0; first < stories; first += block.size()) {
    block.resize(std::min<size_t>(stories - first, RECORDS_PER_BLOCK));
    const Region place = Records_Area(pack).Items<STORY_RECORD>(first, block.size());
    if (const int rc = files.Read_Source(place, Bytes_Of(block))) return rc;
    for (const STORY_RECORD& record : block) Note(reached, record.take_links.prev);
  }
  return DB_OK;
}

int Note_Linked_Takes(File_Pairs& files, u16 pack, PACK_BMS& reached) {
  std::vector<LINK_RECORD> record(1);
  if (const int rc = files.Read_Source(Link_Slot(pack), Bytes_Of(record))) return rc;
  const LINK_RECORD& links = record.front();
  Bms_For_Each(links.list.in_use, [&](u16 number) {
    const LINK_HDR& hdr = links.hdrs[number];
    // The cap keeps first() within the array, whatever count the record holds.
    for (const STORY_ID take : std::span(hdr.takes).first(std::min(hdr.ntakes, TAKES_PER_HDR))) {
      Note(reached, take);
    }
  });
  return DB_OK;
}

}  // namespace

int Find_Reached_Packs(File_Pairs& files, Pack_Range range, PACK_BMS& reached) {
  for (u16 index = 0; index < range.Count(); ++index) {
    if (const int rc = Note_Previous_Takes(files, range.Pack(index), reached)) return rc;
  }
  return Note_Linked_Takes(files, Pack_Before(range.first_pack), reached);
}

}  // namespace karvelon

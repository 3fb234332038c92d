/*
 * Reads and writes the link table's record in the slot of a pack, and accepts a loaded one after
 * walking its whole active list. Both loads go through the same steps: choose the slot, read,
 * check, then set the pack and build the index. The record is read straight into the caller's
 * table, so a load that fails may leave it overwritten while the pack and the index are still the
 * old ones.
 */
#include "ingest/links/link_file.h"

#include <algorithm>

#include "ingest/links/linking.h"
#include "storage/damage.h"
#include "storage/files/file_set.h"
#include "storage/files/transfer.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

bool Has_Sound_Takes(const LINK_HDR& hdr) {
  // The upper bound must hold before first() takes that many entries. A count of 0 is refused
  // because a header receives its first take as it is started.
  if (hdr.ntakes == 0 || hdr.ntakes > TAKES_PER_HDR) return false;
  return std::ranges::all_of(std::span(hdr.takes).first(hdr.ntakes), [](STORY_ID take) {
    return take.pack < npacks && take.story < MAX_STORIES;
  });
}

// Whether the active list passes once through every header in use, chain after whole chain.
bool Is_Sound(const LINK_RECORD& links) {
  const LINK_FILE_HDR& list = links.list;
  if (Bms_Count(list.in_use) != list.count) return false;
  if (list.count == 0) return true;

  // Each header visited is struck off this copy, so a list that loops meets a cleared bit and is
  // refused instead of being walked for ever.
  auto unvisited = list.in_use;
  u16 head = NONE;  // of the chain that the walk is in
  u16 last = NONE;
  for (u16 header = list.first; header != NONE; header = links.hdrs[header].next) {
    if (header >= MAX_LINK_HDRS || !Bms_Test(unvisited, header)) return false;
    Bms_Clear(unvisited, header);
    if (head == NONE) head = header;
    if (links.hdrs[header].head != head || !Has_Sound_Takes(links.hdrs[header])) return false;
    // The status of a head later picks a name from a table in the link story, so it must stay
    // within range.
    if (links.hdrs[head].status > LINK_CROWDED_OUT) return false;
    // In a list of 4, 7, 2 where the tail of 4 is 7, both 4 and 7 must name 4 as head. Then 2
    // opens a new chain and must name itself.
    if (links.hdrs[head].tail == header) head = NONE;
    last = header;
  }
  return head == NONE && last == list.last && Bms_Count(unvisited) == 0;
}

int Load_From(const File& file, Link_Table& table, u16 pack, const PACK_HDR& hdr) {
  const u16 saved_pack = hdr.stor == 0 ? Pack_Before(pack) : pack;
  if (!Fread(file, Bytes_Of(*table.record), Link_Slot(saved_pack).offset)) {
    return Fail(DB_READ_FAILED);
  }
  if (!Is_Sound(*table.record)) {
    return Refuse_Damaged(LINKHDR_NP, Format("the links of pack %u are damaged", saved_pack),
                          DB_READ_FAILED);
  }
  // This is the pack asked for, even when the record came from the slot of the one before.
  table.pack = pack;
  Build_Link_Index(table);
  return DB_OK;
}

}  // namespace

int Load_Link_Hdr(u16 pack) {
  // The selection is a header number in the table about to be replaced, so it is dropped first,
  // even if the load then fails.
  Selected_Link = NONE;
  return Load_From(Db_Files[LINKHDR_NP].fp, Db_Links, pack, Pack_Hdrs[pack]);
}

int Load_Link_Hdr(Link_Table& table, u16 pack, const PACK_HDR& hdr) {
  const File file = Db_Fopen(LINKHDR_NP, Open_Mode::Read, BACKUP_DB);
  return file ? Load_From(file, table, pack, hdr) : Fail(DB_BACKUP_OPEN_FAILED);
}

int Save_Link_Hdr(u16 pack) {
  return Write_Region(Link_Slot(pack), Bytes_Of(*Db_Links.record), Copies::Both);
}

}  // namespace karvelon

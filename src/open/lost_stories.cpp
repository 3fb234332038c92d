#include "open/lost_stories.h"

#include <algorithm>
#include <span>
#include <vector>

#include "storage/files/transfer.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/memory.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

// The references lie at the end of a record, the take links behind the link's.
constexpr size_t REFS_AT = offsetof(STORY_RECORD, link_refs);
constexpr size_t REFS_SIZE = sizeof(LINK_REFS) + sizeof(TAKE_LINKS);
static_assert(offsetof(STORY_RECORD, take_links) == REFS_AT + sizeof(LINK_REFS) &&
              REFS_AT + REFS_SIZE == sizeof(STORY_RECORD));

// A story that the current pack does not hold. Only a next take or a link reaches a story newer
// than the one that names it; a previous take may name a pack's turn before, and is left alone.
STORY_ID Unless_Lost(STORY_ID id) {
  const bool lost = id.pack == CURPACK.cur_packid && id.story >= CURPACK.cur_hdr->stor;
  return lost ? NO_STORY : id;
}

STORY_RECORD Forgetting_Lost(STORY_RECORD record) {
  const LINK_REFS refs = record.link_refs;
  record.link_refs = {Unless_Lost(refs.first), Unless_Lost(refs.last), Unless_Lost(refs.next),
                      Unless_Lost(refs.prev)};
  const TAKE_LINKS takes = record.take_links;
  record.take_links = {Unless_Lost(takes.next), takes.prev};
  return record;
}

// The ring's records reach the file with the next save, over what is mended there.
void Forget_In_Ring() {
  const Lock lock(CURPACK.Cur_Pack_Sem);
  const int stored = CURPACK.cur_hdr->stor;
  for (int story = std::max(stored - Hdr_Ring_Size, 0); story < stored; ++story) {
    STORY_RECORD& slot = CURPACK.hdr_ring[story % Hdr_Ring_Size];
    slot = Forgetting_Lost(slot);
  }
}

int Read_Records(u16 pack, Copy copy, std::vector<STORY_RECORD>& records) {
  if (const int rc = Allocating_Quietly([&] { records.resize(Pack_Hdrs[pack].stor); })) return rc;
  const Region area = Records_Area(pack).Items<STORY_RECORD>(0, records.size());
  return copy == Copy::Backup ? Read_Backup_Region(area, Bytes_Of(records))
                              : Read_Region(area, Bytes_Of(records));
}

Const_Bytes References_Of(const STORY_RECORD& record) { return Bytes_Of(record).subspan(REFS_AT); }

// Writes the references of each record where the copy holds others.
int Write_Changed(u16 pack, std::span<const STORY_RECORD> wanted,
                  std::span<const STORY_RECORD> held, Copy copy) {
  for (u16 story = 0; story < wanted.size(); ++story) {
    const Const_Bytes refs = References_Of(wanted[story]);
    if (std::ranges::equal(refs, References_Of(held[story]))) continue;
    const Region place = Record_Place({pack, story}).Slice(REFS_AT, REFS_SIZE);
    if (const int rc = Write_Region(place, refs, copy)) return rc;
  }
  return Sync_Copy(copy);
}

// The Backup's references follow Main's, since a kill can fall between Main's write of a record
// and the Backup's.
int Forget_In_Pack(u16 pack) {
  std::vector<STORY_RECORD> main;
  if (const int rc = Read_Records(pack, Copy::Main, main)) return rc;
  std::vector<STORY_RECORD> mended;
  if (const int rc = Allocating_Quietly([&] { mended.resize(main.size()); })) return rc;
  std::ranges::transform(main, mended.begin(), Forgetting_Lost);
  if (const int rc = Write_Changed(pack, mended, main, Copy::Main)) return rc;

  if (!Backup_On || Backup_Lacks(pack)) return DB_OK;
  const Backup_Writes_For charge(pack);
  std::vector<STORY_RECORD> backup;
  if (Read_Records(pack, Copy::Backup, backup) == DB_OK) {
    std::ignore = Write_Changed(pack, mended, backup, Copy::Backup);
  }
  return DB_OK;
}

}  // namespace

int Forget_Lost_Stories() {
  Forget_In_Ring();
  const u16 current = CURPACK.cur_packid;
  const u16 before = Pack_Before(current);
  for (const u16 pack : {before, current}) {
    if (pack == before && (before == current || !Pack_Hdrs[pack].Holds_Stories())) continue;
    if (const int rc = Forget_In_Pack(pack)) return Fail(rc);
  }
  return DB_OK;
}

}  // namespace karvelon

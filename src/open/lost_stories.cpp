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

// What a record names, at its end: the link's stories, then the takes.
struct [[gnu::packed]] References {
  LINK_REFS link;
  TAKE_LINKS takes;
  bool operator==(const References&) const = default;
};
constexpr size_t REFS_AT = offsetof(STORY_RECORD, link_refs);
static_assert(offsetof(STORY_RECORD, take_links) == REFS_AT + sizeof(LINK_REFS) &&
              REFS_AT + sizeof(References) == sizeof(STORY_RECORD));

// A story that the current pack does not hold. Only a next take or a link reaches a story newer
// than the one that names it; a previous take may name a pack's turn before, and is left alone.
STORY_ID Unless_Lost(STORY_ID id) {
  const bool lost = id.pack == CURPACK.cur_packid && id.story >= CURPACK.cur_hdr->stor;
  return lost ? NO_STORY : id;
}

References Forgetting_Lost(References refs) {
  const LINK_REFS link = refs.link;
  return {{Unless_Lost(link.first), Unless_Lost(link.last), Unless_Lost(link.next),
           Unless_Lost(link.prev)},
          {Unless_Lost(refs.takes.next), refs.takes.prev}};
}

// The ring's records reach the file with the next save, over what is mended there.
void Forget_In_Ring() {
  const Lock lock(CURPACK.Cur_Pack_Sem);
  const int stored = CURPACK.cur_hdr->stor;
  for (int story = std::max(stored - Hdr_Ring_Size, 0); story < stored; ++story) {
    STORY_RECORD& slot = CURPACK.hdr_ring[story % Hdr_Ring_Size];
    const References kept = Forgetting_Lost({slot.link_refs, slot.take_links});
    slot.link_refs = kept.link;
    slot.take_links = kept.takes;
  }
}

int Read_References(u16 pack, Copy copy, std::vector<References>& refs) {
  std::vector<u8> records;
  const u16 stories = Pack_Hdrs[pack].stor;
  if (const int rc = Allocating_Quietly([&] {
        records.resize(size_t{stories} * sizeof(STORY_RECORD));
        refs.resize(stories);
      })) {
    return rc;
  }
  const Region area = Records_Area(pack).Items<STORY_RECORD>(0, stories);
  const int rc =
      copy == Copy::Backup ? Read_Backup_Region(area, records) : Read_Region(area, records);
  if (rc != DB_OK) return rc;
  for (u16 story = 0; story < stories; ++story) {
    refs[story] = Load<References>(records, story * sizeof(STORY_RECORD) + REFS_AT);
  }
  return DB_OK;
}

// Writes the references of each record where the copy holds others, and syncs them if there were.
int Write_Changed(u16 pack, std::span<const References> wanted, std::span<const References> held,
                  Copy copy) {
  bool written = false;
  for (u16 story = 0; story < wanted.size(); ++story) {
    if (wanted[story] == held[story]) continue;
    const Region place = Record_Place({pack, story}).Slice(REFS_AT, sizeof(References));
    if (const int rc = Write_Region(place, Bytes_Of(wanted[story]), copy)) return rc;
    written = true;
  }
  return written ? Sync_Copy(copy) : DB_OK;
}

// The Backup's references follow Main's, since a kill can fall between Main's write of a record
// and the Backup's.
int Forget_In_Pack(u16 pack) {
  std::vector<References> main;
  if (const int rc = Read_References(pack, Copy::Main, main)) return rc;
  std::vector<References> mended;
  if (const int rc = Allocating_Quietly([&] { mended.resize(main.size()); })) return rc;
  std::ranges::transform(main, mended.begin(), Forgetting_Lost);
  if (const int rc = Write_Changed(pack, mended, main, Copy::Main)) return rc;

  if (!Backup_On || Backup_Lacks(pack)) return DB_OK;
  const Backup_Writes_For charge(pack);
  std::vector<References> backup;
  if (Read_References(pack, Copy::Backup, backup) == DB_OK) {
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

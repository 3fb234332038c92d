#include "storage/tables/perm_area.h"

#include <algorithm>

#include "storage/tables/stored_objects.h"

namespace karvelon {
namespace {

template <class Object>
void Alloc_Objects(std::vector<Object>& objects, size_t count) {
  Alloc_Table(objects, count);
  for (Stored_Object& object : objects) Alloc_Table(object.sums, npacks);
}

int Read_Marks(Region place, std::span<PACK_HDR> hdrs, Copy copy) {
  return copy == Copy::Backup ? Read_Backup_Region(place, Bytes_Of(hdrs))
                              : Read_Region(place, Bytes_Of(hdrs));
}

// Bytes [from, to) of the header, on the disk before the call returns.
int Write_Durably(Region slot, Const_Bytes hdr, size_t from, size_t to, Copy copy) {
  const Region part = slot.Slice(from, to - from);
  if (const int rc = Write_Region(part, hdr.subspan(from, to - from), copy)) return rc;
  return Sync_Copy(copy);
}

// A cut may keep any first sectors of a write. So a header that changes more than its state is
// marked as being saved first, and then written from its end, its count last and its own state
// after that: whatever a cut keeps, an open finds either header whole, or one marked whose count
// is the old or the new one, and whose tables serve that count's stories (open/recover_pack.h).
int Write_Over(Region slot, const PACK_HDR& hdr, const PACK_HDR& before, Copy copy) {
  const Const_Bytes bytes = Bytes_Of(hdr);
  const size_t head = Header_Head(slot.offset);
  constexpr std::array<u8, 1> MARKED{PACK_BEING_SAVED};
  if (before.state != PACK_BEING_SAVED) {
    if (const int rc = Write_Durably(slot, MARKED, 0, 1, copy)) return rc;
  }
  if (const int rc = Write_Durably(slot, bytes, head, bytes.size(), copy)) return rc;
  if (const int rc = Write_Durably(slot, bytes, 1, head, copy)) return rc;
  return hdr.state == PACK_BEING_SAVED ? DB_OK : Write_Durably(slot, bytes, 0, 1, copy);
}

// Whether the header changes more than its state over what the disk holds, of a pack that names
// stories in either: any mix of two that name none names none, and an open starts such a pack
// afresh. Without the syncs the order of the writes is no guard, and a clean-up has its own way
// back.
bool Changes(const PACK_HDR& hdr, const PACK_HDR& before) {
  return Sync_Marks && (hdr.stor != 0 || before.stor != 0) &&
         !std::ranges::equal(Bytes_Of(hdr).subspan(1), Bytes_Of(before).subspan(1));
}

}  // namespace

int Alloc_Perm_Mem() {
  return Allocating([] {
    Alloc_Tables(npacks, Pack_Hdrs, Local_Sym_Tabs, Cdict_Tails, User0_Bms);
    Alloc_Tables(npacks, Sparse_Sym, Sparse_Subj, Sparse_Gword);
    for (const auto& [kind, tables] : COUNT_FAMILIES) tables.Allocate(kind.owners, npacks);

    Alloc_Table(Name_Idx_Buf, MAX_STORIES);
    Alloc_Table(Sym_Ref_Buf, MAX_SYM_REFS);
    Alloc_Table(Subj_Ref_Buf, MAX_SUBJ_REFS);
    Alloc_Tables(MAX_WORD_REFS, Word_Rec_Buf, Gword_List_Buf);
    Alloc_Table(Time_Idx_Buf, MAX_MINUTES);
    Alloc_Table(Convert_Bms_Work, MAX_FEEDS);

    Alloc_Objects(Query_Slots, MAX_QUERIES);
    Alloc_Objects(Cview_Table.records, MAX_VIEWS);
    Alloc_Objects(Sview_Table.records, MAX_VIEWS);
  });
}

int Write_Pack_Part(u16 pack, Region place, Const_Bytes bytes) {
  const Backup_Writes_For charge(pack);
  return Write_Region(place, bytes, Copies::Both);
}

PACK_HDR Backup_Header(u16 pack) {
  return Backup_Lacks(pack) ? Disowned(Pack_Hdrs[pack]) : Pack_Hdrs[pack];
}

int Write_Header(u16 pack, const PACK_HDR& hdr, Copy copy) {
  const Region slot = Header_Slot(pack);
  PACK_HDR before{};
  const bool known = Sync_Marks && Read_Marks(slot, {&before, 1}, copy) == DB_OK;
  if (known && Changes(hdr, before)) return Write_Over(slot, hdr, before, copy);
  return Write_Durably(slot, Bytes_Of(hdr), 0, sizeof hdr, copy);
}

int Write_Mark(u16 pack, Copy copy) {
  return Write_Header(pack, copy == Copy::Backup ? Backup_Header(pack) : Pack_Hdrs[pack], copy);
}

// Those that change more than their state are written on their own first, so that the one write
// of them all changes no more than states.
int Write_All_Marks(Copy copy) {
  std::vector<PACK_HDR> hdrs;
  std::vector<PACK_HDR> before;
  if (const int rc = Allocating([&] {
        hdrs.resize(npacks);
        before.resize(npacks);
      })) {
    return rc;
  }
  for (u16 pack = 0; pack < npacks; ++pack) {
    hdrs[pack] = copy == Copy::Backup ? Backup_Header(pack) : Pack_Hdrs[pack];
  }
  const Region all = All_Headers(npacks);
  if (Sync_Marks && Read_Marks(all, before, copy) == DB_OK) {
    for (u16 pack = 0; pack < npacks; ++pack) {
      if (!Changes(hdrs[pack], before[pack])) continue;
      if (const int rc = Write_Over(Header_Slot(pack), hdrs[pack], before[pack], copy)) return rc;
    }
  }
  return Write_Durably(all, Bytes_Of(std::span(hdrs)), 0, all.size, copy);
}

}  // namespace karvelon

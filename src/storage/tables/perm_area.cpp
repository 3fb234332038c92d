#include "storage/tables/perm_area.h"

#include "storage/tables/cur_area.h"
#include "storage/tables/stored_objects.h"

namespace karvelon {
namespace {

template <class Object>
void Alloc_Objects(std::vector<Object>& objects, size_t count) {
  Alloc_Table(objects, count);
  for (Stored_Object& object : objects) Alloc_Table(object.sums, npacks);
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

int Disown_On_Backup(u16 pack) {
  Backup_Disowned[pack] = true;
  return Write_Mark(pack, Copy::Backup);
}

int Write_Pack_Part(u16 pack, Region place, Const_Bytes bytes) {
  const int rc = Write_Region(place, bytes, Copies::Both);
  if (Is_Backup_Failure(rc) && pack != CURPACK.cur_packid) std::ignore = Disown_On_Backup(pack);
  return rc;
}

PACK_HDR Backup_Header(u16 pack) {
  PACK_HDR hdr = Pack_Hdrs[pack];
  if (Backup_Disowned[pack]) hdr.state = PACK_BEING_SAVED;
  return hdr;
}

int Write_Mark(u16 pack, Copy copy) {
  const PACK_HDR hdr = copy == Copy::Backup ? Backup_Header(pack) : Pack_Hdrs[pack];
  if (const int rc = Write_Region(Header_Slot(pack), Bytes_Of(hdr), copy)) return rc;
  return Sync_Copy(copy);
}

}  // namespace karvelon

/*
 * Sorts a copy of the closing pack's subject references for the file and the sparse index, while
 * CURPACK.subj_refs keeps its own order for the saves that do not close the pack.
 */
#include "rollover/convert/subjects.h"

#include "rollover/convert/glob_entries.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {

int Convert_Subj() {
  const auto sorted = std::span(Subj_Ref_Buf).first(CURPACK.cur_hdr->subj);
  std::copy_n(CURPACK.subj_refs.begin(), sorted.size(), sorted.begin());
  std::ranges::sort(sorted);

  const Pack_Sets sets{GDICT.gsubj_npacks, GDICT.gsubj_packs};
  // The replaced pack had the same number, so its entries go first; dropped after the loop, the
  // new ones would go with them.
  Drop_Pack_Refs(CURPACK.cur_packid, sets);
  for (const SUBJ_REF ref : sorted) sets.Add_Cur_Pack(ref.code);
  Sparse_Subj[CURPACK.cur_packid].Sample(sorted, &SUBJ_REF::code);
  return DB_OK;
}

int Save_Subj_Idx(Save_Kind kind) {
  const Bytes refs = Bytes_Of(kind == Save_Kind::Closing ? Subj_Ref_Buf : CURPACK.subj_refs);
  return Write_Region(Subj_Idx_Slot(CURPACK.cur_packid), refs,
                      Copies_Of(Table_Group::Converted, kind));
}

}  // namespace karvelon

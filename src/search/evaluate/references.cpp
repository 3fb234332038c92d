/*
 * Finds the stories of one pack that refer to a symbol or to a range of subjects. The current pack
 * is searched in memory, through a tree for symbols and by a scan for subjects. For a closed pack
 * a sparse index in memory gives the stretch of the index file to read, and the same kind of scan
 * then picks out the references that really match.
 */
#include "search/evaluate/references.h"

#include "ingest/terms/symbol_index.h"
#include "search/evaluate/read_room.h"
#include "storage/files/transfer.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

template <class Ref>
STORY_BMS Stories_Referred_To(std::span<const Ref> refs, auto is_sought) {
  STORY_BMS stories{};
  for (const Ref& ref : refs) {
    if (!is_sought(ref)) continue;
    // The check keeps Bms_Set within the bitmap, and drops the stories found so far as well. A bad
    // story number in a reference that is not sought goes unnoticed.
    if (ref.story >= MAX_STORIES) return {};
    Bms_Set(stories, ref.story);
  }
  return stories;
}

// Gives the references read into `room`: none when the read or the room fails.
template <class Ref>
std::span<const Ref> Read_Stretch(Region slot, Stretch stretch, Read_Room<Ref>& room) {
  if (stretch.count == 0 || stretch.count * sizeof(Ref) > slot.size) return {};
  if (room.Allocate(stretch.count) != DB_OK) return {};
  const std::span refs = room.Entries();
  const Region place = slot.Items<Ref>(stretch.first, stretch.count);
  if (Read_Region(place, Bytes_Of(refs)) != DB_OK) return {};
  return refs;
}

// A symbol that was local when its pack closed stays so there, even once it has become global.
std::optional<i16> Symbol_Number(u16 pack, u32 code) {
  const bool current = pack == CURPACK.cur_packid;
  const auto global = Find_Global_Symbol(code);
  const auto local = current ? Find_Local_Symbol_Cur(code) : Find_Local_Symbol_In_Pack(pack, code);
  // A code that is global number 12 but was local entry 3 in a closed pack gives 12 for the
  // current pack, and the number made from entry 3 for the closed one.
  if (global && (current || !local)) return static_cast<i16>(*global);
  if (local) return Local_Symbol_Number(*local);
  return std::nullopt;
}

}  // namespace

STORY_BMS Stories_With_Symbol(u16 pack, u32 code) {
  const auto symbol = Symbol_Number(pack, code);
  if (!symbol) return {};
  if (pack == CURPACK.cur_packid) return Walk_Symbol_Tree(*symbol);

  // The span from Read_Stretch points into this room, which must therefore live until the scan is
  // done.
  Read_Room<SYM_REF> room;
  const Stretch stretch = Sparse_Sym[pack].Stretch_For(*symbol, *symbol, Pack_Hdrs[pack].syms);
  return Scan_Symbol_Block(*symbol, Read_Stretch(Date_Idx_Slot(pack), stretch, room));
}

STORY_BMS Stories_With_Subject(u16 pack, u16 lo, u16 hi) {
  if (lo == NONE || hi == NONE) return {};
  if (pack == CURPACK.cur_packid) return Scan_Subject_Refs_Cur(lo, hi);

  Read_Room<SUBJ_REF> room;
  const Stretch stretch = Sparse_Subj[pack].Stretch_For(lo, hi, Pack_Hdrs[pack].subj);
  return Scan_Subject_Block(lo, hi, Read_Stretch(Subj_Idx_Slot(pack), stretch, room));
}

STORY_BMS Walk_Symbol_Tree(i16 symbol) {
  STORY_BMS stories{};
  // Stories arrive in ascending order, so the way to the place of the symbol's next reference leads
  // past all that it has.
  const auto damaged = Pack_Tree(CURPACK.sym_links, CURPACK.cur_hdr->syms).Find([&](u16 node) {
    const SYM_REF ref = CURPACK.sym_refs[node];
    // The sign gives the way: seeking 7, a node with 4 gives 3 and leads to higher symbols, and
    // one with 9 gives -2 and leads to lower ones.
    if (ref.symbol != symbol) return symbol - ref.symbol;
    // Zero ends the search as a find. A sound tree never gives it here, so a find means damage and
    // the result is emptied.
    if (ref.story >= MAX_STORIES) return 0;
    Bms_Set(stories, ref.story);
    return 1;
  });
  return damaged ? STORY_BMS{} : stories;
}

STORY_BMS Scan_Subject_Refs_Cur(u16 lo, u16 hi) {
  return Scan_Subject_Block(lo, hi, std::span(CURPACK.subj_refs).first(CURPACK.cur_hdr->subj));
}

STORY_BMS Scan_Symbol_Block(i16 symbol, std::span<const SYM_REF> refs) {
  return Stories_Referred_To(refs, [=](SYM_REF ref) { return ref.symbol == symbol; });
}

STORY_BMS Scan_Subject_Block(u16 lo, u16 hi, std::span<const SUBJ_REF> refs) {
  return Stories_Referred_To(refs, [=](SUBJ_REF ref) { return ref.code >= lo && ref.code <= hi; });
}

}  // namespace karvelon

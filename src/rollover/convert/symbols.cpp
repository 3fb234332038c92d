/*
 * Renumbers the symbols of the closing pack. In a reference, a number from 0 up is a slot of the
 * global dictionary and a negative one a local symbol. The dictionary first loses the symbols that
 * have fallen out of use, which makes room, and only then takes in local symbols; those left over
 * are sorted and get new local numbers. Convert_Sym applies the numbers to a copy in Sym_Ref_Buf,
 * which Save_Date_Idx writes for a closing pack.
 */
#include "rollover/convert/symbols.h"

#include <numeric>

#include "rollover/convert/glob_entries.h"
#include "rollover/convert/job_lock.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

Pack_Sets Gsym_Sets() { return {GDICT.gsym_npacks, GDICT.gsym_packs}; }

std::span<SYM_REF> Cur_Refs() { return std::span(CURPACK.sym_refs).first(CURPACK.cur_hdr->syms); }

// Rebuild_Tree and Insert_Slot work on a local Tree, so its count and root must be put back in the
// header. The callers do so only after a success.
void Store_Tree(const Tree& tree) {
  db_ghdr.nsyms = tree.count;
  db_ghdr.sroot = tree.root;
}

int Rebuild_Gsym_Tree() {
  Tree tree = Gsym_Tree();
  const auto compare = [](u16 a, u16 b) { return GDICT.gsym_keys[a] <=> GDICT.gsym_keys[b]; };
  if (const int rc = Rebuild_Tree(tree, Gsym_Sets(), compare)) return rc;
  Store_Tree(tree);
  return DB_OK;
}

int Update_Sym_Refs() {
  if (db_ghdr.nsyms == 0) return DB_OK;
  const Pack_Sets sets = Gsym_Sets();
  Drop_Pack_Refs(CURPACK.cur_packid, sets);
  for (const SYM_REF ref : Cur_Refs()) {
    if (ref.symbol >= 0) sets.Add_Cur_Pack(ref.symbol);
  }
  // Bits have been dropped and added by now, so each count is taken afresh from its row before the
  // rebuild gets the same sets.
  for (u16 slot = 0; slot < db_ghdr.max_syms; ++slot) {
    sets.counts[slot] = Bms_Count(sets.rows[slot]);
  }
  return Rebuild_Gsym_Tree();
}

// `slot` is as for Insert_Slot.
int Insert_Gsym(u32 code, u16& slot) {
  Tree tree = Gsym_Tree();
  // This must order the codes as Rebuild_Gsym_Tree does, or the search would go down the wrong
  // side of the tree.
  const auto compare = [&](u16 node) { return code <=> GDICT.gsym_keys[node]; };
  if (const int rc = Insert_Slot(tree, Gsym_Sets(), slot, compare)) return rc;
  Store_Tree(tree);
  GDICT.gsym_keys[slot] = code;
  return DB_OK;
}

// Appends the slots of the first local symbols, as many as there is room for.
int Add_Pack_Syms_To_Gdict(std::vector<i16>& numbers) {
  u16 slot = 0;
  for (const u32 code : std::span(CURPACK.lsym_codes).first(CURPACK.cur_hdr->lsym)) {
    // A full dictionary is no failure. `numbers` then stays shorter than lsym, and its size tells
    // Convert_Local_Syms which symbol is the first to stay.
    if (const int rc = Insert_Gsym(code, slot)) return rc == DB_PACK_FULL ? DB_OK : rc;
    numbers.push_back(static_cast<i16>(slot));
  }
  return DB_OK;
}

// Fills `numbers` with the new number of each local symbol.
int Convert_Local_Syms(std::vector<i16>& numbers) {
  if (const int rc = Add_Pack_Syms_To_Gdict(numbers)) return rc;

  u16& lsym = CURPACK.cur_hdr->lsym;
  // With 5 local symbols of which 2 went global, 2, 3 and 4 stay. If their codes are 30, 10 and
  // 20, the sorted order is 3, 4, 2, and symbol 3 gets the local number of place 0. The size of
  // `numbers` and the old lsym are both needed here, so the resize and the new lsym come after.
  std::vector<u16> staying(lsym - numbers.size());
  std::iota(staying.begin(), staying.end(), numbers.size());
  std::ranges::sort(staying, {}, [](u16 k) { return CURPACK.lsym_codes[k]; });
  numbers.resize(lsym);
  lsym = staying.size();

  Local_Syms& table = Local_Sym_Tabs[CURPACK.cur_packid];
  if (lsym == 0) table = {};
  for (u16 place = 0; place < lsym; ++place) {
    table[place] = CURPACK.lsym_codes[staying[place]];
    numbers[staying[place]] = Local_Symbol_Number(place);
  }
  return DB_OK;
}

}  // namespace

int Convert_Sym() {
  std::vector<i16> numbers;
  if (const int rc = Update_Sym_Refs()) return rc;
  if (const int rc = Convert_Local_Syms(numbers)) return rc;

  const auto sorted = std::span(Sym_Ref_Buf).first(CURPACK.cur_hdr->syms);
  std::ranges::transform(Cur_Refs(), sorted.begin(), [&](SYM_REF ref) {
    // Local symbols count down from -1: -1 takes numbers[0] and -3 takes numbers[2].
    if (ref.symbol < 0) ref.symbol = numbers[-ref.symbol - 1];
    return ref;
  });
  std::ranges::sort(sorted);
  Sparse_Sym[CURPACK.cur_packid].Sample(sorted, &SYM_REF::symbol);
  return DB_OK;
}

int Save_Date_Idx(Save_Kind kind) {
  const auto lock = Lock_For_Job(DATE_IDX, kind);
  const u16 pack = CURPACK.cur_packid;
  const bool closing = kind == Save_Kind::Closing;
  const Bytes refs = Bytes_Of(closing ? Sym_Ref_Buf : CURPACK.sym_refs);
  const Bytes codes = closing ? Bytes_Of(Local_Sym_Tabs[pack]) : Bytes_Of(CURPACK.lsym_codes);
  return In_Each_Copy(Copies_Of(Table_Group::Converted, kind), [&](Copy copy) {
    if (const int rc = Write_Region(Date_Idx_Slot(pack), refs, copy)) return rc;
    return Write_Region(Local_Syms_Slot(pack, npacks), codes, copy);
  });
}

}  // namespace karvelon

// The upkeep that the global dictionary's tables have in common: which packs use an entry, and for
// symbols and words, which slots are taken and the tree that orders them.
#pragma once

#include <algorithm>
#include <vector>

#include "storage/tables/cur_area.h"
#include "storage/tables/memory.h"

namespace karvelon {

// For each entry of one table, the packs that use it and their number.
struct Pack_Sets {
  std::span<u16> counts;
  Rows<u8>& rows;

  void Add_Cur_Pack(size_t entry) const {
    if (Bms_Test(rows[entry], CURPACK.cur_packid)) return;
    Bms_Set(rows[entry], CURPACK.cur_packid);
    ++counts[entry];
  }
};

// Takes a pack out of every set.
inline void Drop_Pack_Refs(u16 pack, Pack_Sets sets) {
  for (size_t entry = 0; entry < sets.counts.size(); ++entry) {
    if (!Bms_Test(sets.rows[entry], pack)) continue;
    Bms_Clear(sets.rows[entry], pack);
    if (sets.counts[entry] != 0) --sets.counts[entry];
  }
}

// The slots that some pack uses, in ascending order.
inline std::vector<u16> Live_Slots(Pack_Sets sets) {
  std::vector<u16> slots;
  for (size_t slot = 0; slot < sets.counts.size(); ++slot) {
    if (sets.counts[slot] != 0) slots.push_back(slot);
  }
  return slots;
}

// Links the live slots into the tree that inserting them in slot order gives. `compare` orders two
// slots by their keys; two equal keys give DB_DUPLICATE_KEY.
//
// Inserting them one by one would take quadratic time when the keys arrived in order. But that tree
// is the only one that is ordered by key and has the lower slot above the higher, so one pass over
// the sorted slots builds it.
[[nodiscard]] int Rebuild_Tree(Tree& tree, Pack_Sets sets, auto compare) {
  std::vector<u16> slots = Live_Slots(sets);
  std::ranges::sort(slots, [&](u16 a, u16 b) { return compare(a, b) < 0; });
  const auto same_key = [&](u16 a, u16 b) { return compare(a, b) == 0; };
  if (std::ranges::adjacent_find(slots, same_key) != slots.end()) return DB_DUPLICATE_KEY;

  std::ranges::fill(tree.links, GLOBAL_LEAF);
  std::vector<u16> right_edge;  // from the root down
  for (const u16 slot : slots) {
    for (; !right_edge.empty() && right_edge.back() > slot; right_edge.pop_back()) {
      tree.links[slot].left = right_edge.back();
    }
    if (!right_edge.empty()) tree.links[right_edge.back()].right = slot;
    right_edge.push_back(slot);
  }
  tree.count = slots.size();
  if (!slots.empty()) tree.root = right_edge.front();
  return DB_OK;
}

// Gives a new key of the current pack the first free slot from `slot` on, and leaves that in
// `slot`; the caller stores the key. `compare` is as for Tree::Seek. Gives DB_PACK_FULL, or
// DB_DUPLICATE_KEY with the slot that has the key already.
[[nodiscard]] int Insert_Slot(Tree& tree, Pack_Sets sets, u16& slot, auto compare) {
  while (slot < sets.counts.size() && sets.counts[slot] != 0) ++slot;
  if (slot == sets.counts.size()) return DB_PACK_FULL;

  const Tree::Place place = tree.Seek(compare);
  if (place.found) {
    slot = *place.found;
    return DB_DUPLICATE_KEY;
  }
  place.Attach(slot);
  if (tree.count++ == 0) tree.root = slot;
  sets.Add_Cur_Pack(slot);
  return DB_OK;
}

}  // namespace karvelon

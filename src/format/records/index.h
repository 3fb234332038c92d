// The entries of a pack's indexes.
#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <functional>

#include "format/limits.h"

namespace karvelon {

// The first story of a run of stories that arrived in the same minute.
struct MINUTE_REF {
  u16 minute;
  u16 story;
  bool operator==(const MINUTE_REF&) const = default;
};

struct [[gnu::packed]] NAME_ENTRY {
  u32 key;  // dated
  u16 story;
};

struct SYM_REF {
  i16 symbol;  // a slot of the global dictionary, or -(k + 1) for the pack's local symbol k
  u16 story;
  auto operator<=>(const SYM_REF&) const = default;
};

constexpr i16 Local_Symbol_Number(int k) { return static_cast<i16>(-(k + 1)); }

struct SUBJ_REF {
  u16 code;
  u16 story;
  auto operator<=>(const SUBJ_REF&) const = default;
};

// The head of one word's occurrences in a pack. It holds the first itself; the others lie in pairs
// of blocks, one of story numbers and one of positions. A word's blocks are chained while the pack
// is current, and consecutive once it is closed.
struct WORD_REF {
  u16 story;
  u16 pos;
  u16 block;  // NONE while there is one occurrence
  u16 count;  // NONE in an unused head

  constexpr bool In_Use() const { return count != NONE; }
  // The blocks that a head in use has.
  constexpr size_t Blocks(size_t block_size) const { return (count + block_size - 2) / block_size; }
  bool operator==(const WORD_REF&) const = default;
};
constexpr WORD_REF UNUSED_WORD_REF{NONE, NONE, NONE, NONE};

using CORE_BLOCK = std::array<u16, 16>;
using WORD_BLOCK = std::array<u16, 2>;

static_assert(sizeof(MINUTE_REF) == 4 && sizeof(NAME_ENTRY) == 6 && sizeof(SYM_REF) == 4);
static_assert(sizeof(SUBJ_REF) == 4 && sizeof(WORD_REF) == 8);

constexpr u16 SPARSE_STEP = 128;

// Consecutive entries of a list.
struct Stretch {
  size_t first = 0;
  size_t count = 0;
};

// Every 128th key of a closed pack's sorted list, so that a search reads only a part of the list.
template <class Key, size_t Capacity>
struct Sparse_Index {
  std::array<Key, Capacity / SPARSE_STEP + 1> key;  // the samples, then the list's last key
  u16 count;                                        // of the samples

  template <class Entry>
  void Sample(std::span<Entry> list, auto key_of) {
    count = 0;
    for (size_t i = 0; i < list.size(); i += SPARSE_STEP) {
      key[count++] = std::invoke(key_of, list[i]);
    }
    if (count != 0) key[count] = std::invoke(key_of, list.back());
  }

  // The part of the list, which has `entries` entries, that can hold keys from `lo` to `hi`.
  Stretch Stretch_For(Key lo, Key hi, size_t entries) const {
    if (count == 0 || hi < key[0] || lo > key[count]) return {};
    size_t next = 1;
    while (key[next] < lo) ++next;
    const size_t first = (next - 1) * SPARSE_STEP;
    while (next < count && key[next] <= hi) ++next;
    const size_t end = std::min(next * SPARSE_STEP, entries);
    return first < end ? Stretch{first, end - first} : Stretch{};
  }
};

using SYM_SPARSE = Sparse_Index<i16, MAX_SYM_REFS>;
using SUBJ_SPARSE = Sparse_Index<u16, MAX_SUBJ_REFS>;
using GWORD_SPARSE = Sparse_Index<u16, MAX_WORD_REFS>;

}  // namespace karvelon

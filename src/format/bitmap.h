// Sets of small numbers as bytes: member k is bit k % 8 of byte k / 8. Stories, packs, profiles,
// users and link headers are all kept this way.
#pragma once

#include <array>

#include "format/limits.h"

namespace karvelon {

template <size_t Members>
using Bit_Set = std::array<u8, (Members + 7) / 8>;

using STORY_BMS = Bit_Set<MAX_STORIES>;
using PACK_BMS = Bit_Set<MAX_PACKS>;
using PROFILE_BMS = Bit_Set<MAX_PROFILES>;

constexpr u16 STORIES_PER_BLOCK = 128;

// The summary of one owner's stories in one pack.
struct BMS_SUM {
  u16 count;                                        // NOT_COMPUTED only for views and queries
  Bit_Set<MAX_STORIES / STORIES_PER_BLOCK> blocks;  // the blocks of 128 that hold a story
  bool operator==(const BMS_SUM&) const = default;
};
static_assert(sizeof(BMS_SUM) == 10);

constexpr u16 NOT_COMPUTED = 0xFFFF;

constexpr bool Bms_Test(Const_Bytes bms, size_t k) { return (bms[k / 8] >> (k % 8) & 1) != 0; }
constexpr void Bms_Set(Bytes bms, size_t k) { bms[k / 8] |= 1U << (k % 8); }
constexpr void Bms_Clear(Bytes bms, size_t k) { bms[k / 8] &= ~(1U << (k % 8)); }
constexpr void Bms_Assign(Bytes bms, size_t k, bool on) {
  on ? Bms_Set(bms, k) : Bms_Clear(bms, k);
}

// Both operands have the same length.
void Bms_And(Bytes dst, Const_Bytes src);
void Bms_Or(Bytes dst, Const_Bytes src);
void Bms_Xor(Bytes dst, Const_Bytes src);
void Bms_And_Not(Bytes dst, Const_Bytes src);
void Bms_Not(Bytes bms);

bool Bms_Is_Empty(Const_Bytes bms);
u16 Bms_Count(Const_Bytes bms);
// The members below `pos`, or up to it when inclusive.
u16 Bms_Rank(Const_Bytes bms, u16 pos, bool inclusive);
// The nearest member at or above, or at or below, `pos`; NONE when there is none.
u16 Bms_Next(Const_Bytes bms, size_t pos);
u16 Bms_Prev(Const_Bytes bms, u16 pos);

// The stories `from` to `to`, both included.
STORY_BMS Bms_Range(u16 from, u16 to);
BMS_SUM Bms_Summary(const STORY_BMS& bms);

// Calls `visit` for each member in ascending order. It may remove the member that it is given.
void Bms_For_Each(Const_Bytes bms, auto visit) {
  for (u16 k = Bms_Next(bms, 0); k != NONE; k = Bms_Next(bms, k + 1)) visit(k);
}

// For ascending `bounds` a[0] .. a[n], the i with a[i] <= key < a[i + 1], or n when the key equals
// a[n]. Gives -1 for a key outside the bounds, and when n is 0.
int Find_Segment(u16 key, std::span<const u16> bounds);

}  // namespace karvelon

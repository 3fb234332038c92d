#include "format/bitmap.h"

#include <algorithm>
#include <functional>

namespace karvelon {
namespace {

void Combine(Bytes dst, Const_Bytes src, auto operation) {
  assert(dst.size() == src.size());
  size_t i = 0;
  for (; i + sizeof(u64) <= dst.size(); i += sizeof(u64)) {
    Store<u64>(dst, i, operation(Load<u64>(dst, i), Load<u64>(src, i)));
  }
  for (; i < dst.size(); ++i) dst[i] = static_cast<u8>(operation(dst[i], src[i]));
}

// The bits 0 .. count - 1 of a byte.
constexpr unsigned Low_Bits(size_t count) { return (1U << count) - 1; }

}  // namespace

void Bms_And(Bytes dst, Const_Bytes src) { Combine(dst, src, std::bit_and<u64>()); }
void Bms_Or(Bytes dst, Const_Bytes src) { Combine(dst, src, std::bit_or<u64>()); }
void Bms_Xor(Bytes dst, Const_Bytes src) { Combine(dst, src, std::bit_xor<u64>()); }

void Bms_And_Not(Bytes dst, Const_Bytes src) {
  Combine(dst, src, [](u64 kept, u64 removed) { return kept & ~removed; });
}

void Bms_Not(Bytes bms) {
  Combine(bms, bms, [](u64 bits, u64) { return ~bits; });
}

bool Bms_Is_Empty(Const_Bytes bms) {
  // Comparing each byte with its neighbour runs at the speed of memcmp.
  return bms.empty() || (bms[0] == 0 && std::equal(bms.begin() + 1, bms.end(), bms.begin()));
}

u16 Bms_Count(Const_Bytes bms) {
  int count = 0;
  size_t i = 0;
  for (; i + sizeof(u64) <= bms.size(); i += sizeof(u64)) {
    if (const auto bits = Load<u64>(bms, i)) count += std::popcount(bits);
  }
  for (; i < bms.size(); ++i) count += std::popcount(bms[i]);
  return count;
}

u16 Bms_Rank(Const_Bytes bms, u16 pos, bool inclusive) {
  const unsigned last = bms[pos / 8] & Low_Bits(pos % 8 + (inclusive ? 1 : 0));
  return Bms_Count(bms.first(pos / 8)) + std::popcount(last);
}

u16 Bms_Next(Const_Bytes bms, size_t pos) {
  unsigned wanted = ~Low_Bits(pos % 8);
  for (size_t i = pos / 8; i < bms.size(); ++i, wanted = ~0U) {
    if (const unsigned bits = bms[i] & wanted) return i * 8 + std::countr_zero(bits);
  }
  return NONE;
}

u16 Bms_Prev(Const_Bytes bms, u16 pos) {
  unsigned wanted = Low_Bits(pos % 8 + 1);
  for (int i = pos / 8; i >= 0; --i, wanted = ~0U) {
    if (const unsigned bits = bms[i] & wanted) return i * 8 + std::bit_width(bits) - 1;
  }
  return NONE;
}

STORY_BMS Bms_Range(u16 from, u16 to) {
  assert(from <= to && to < MAX_STORIES);
  STORY_BMS bms{};
  for (int i = from / 8; i <= to / 8; ++i) bms[i] = 0xFF;
  bms[from / 8] &= ~Low_Bits(from % 8);
  bms[to / 8] &= Low_Bits(to % 8 + 1);
  return bms;
}

BMS_SUM Bms_Summary(const STORY_BMS& bms) {
  constexpr size_t BLOCK_BYTES = STORIES_PER_BLOCK / 8;
  BMS_SUM sum{};
  for (size_t block = 0; block < bms.size() / BLOCK_BYTES; ++block) {
    const u16 count = Bms_Count(std::span(bms).subspan(block * BLOCK_BYTES, BLOCK_BYTES));
    if (count != 0) Bms_Set(sum.blocks, block);
    sum.count += count;
  }
  return sum;
}

int Find_Segment(u16 key, std::span<const u16> bounds) {
  // Not std::upper_bound: the bounds come from a file, and may be in any order.
  for (int low = 0, high = static_cast<int>(bounds.size()) - 2; low <= high;) {
    const int middle = (low + high) / 2;
    if (key < bounds[middle]) {
      high = middle - 1;
    } else if (key == bounds[middle] || key < bounds[middle + 1]) {
      return middle;
    } else if (key == bounds[middle + 1]) {
      return middle + 1;
    } else {
      low = middle + 1;
    }
  }
  return -1;
}

}  // namespace karvelon

// The blocks of a pack's occurrence lists. They are taken as the words arrive, and chained; a
// closed pack has each word's blocks one after the other, so that its readers need no chains.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "storage/files/transfer.h"
#include "storage/status.h"

namespace karvelon {

// The new order of the blocks. They stay where they are in memory, and move as they are written.
class Block_Order {
 public:
  // Starts over, with the chain links of the blocks in use.
  void Reset(std::span<const u16> chains) {
    chains_ = chains;
    old_numbers_.clear();
    old_numbers_.reserve(chains.size() + 1);
    broken_ = false;
  }

  // Puts a word's blocks next, and points its head at their new place.
  void Append(WORD_REF& head) {
    if (head.block == NONE || broken_) return;
    for (u16 block = std::exchange(head.block, Count()); block != NONE; block = chains_[block]) {
      old_numbers_.push_back(block);
      // A damaged chain leads out of the blocks in use, or round in a circle.
      broken_ = block >= chains_.size() || Count() > chains_.size();
      if (broken_) return;
    }
  }

  u16 Count() const { return old_numbers_.size(); }
  bool Is_Complete() const { return !broken_ && Count() == chains_.size(); }

  // Writes the story or the position blocks in use to one copy: in the new order for a closing
  // pack, else as they lie.
  template <class Block>
  [[nodiscard]] int Write(Region area, std::span<Block> blocks, Copy copy, Save_Kind kind) const {
    if (kind != Save_Kind::Closing) return Write_Region(area, Bytes_Of(blocks), copy);

    assert(blocks.size() == Count());
    std::array<Block, CHUNK_SIZE / sizeof(Block)> chunk;
    for (size_t first = 0; first < blocks.size(); first += chunk.size()) {
      const size_t count = std::min(chunk.size(), blocks.size() - first);
      for (size_t i = 0; i < count; ++i) chunk[i] = blocks[old_numbers_[first + i]];
      const Region place = area.Items<Block>(first, count);
      if (const int rc = Write_Region(place, Bytes_Of(chunk, count), copy)) return rc;
    }
    return DB_OK;
  }

 private:
  static constexpr size_t CHUNK_SIZE = 0xFC00;

  std::span<const u16> chains_;
  std::vector<u16> old_numbers_;
  bool broken_ = false;
};

}  // namespace karvelon

/*
 * Hands out a word's occurrences batch by batch. The first one sits in the word's head and the
 * rest in blocks, which form one run in a closed pack's file and a linked chain in the current
 * pack's memory. Next picks the source through Append, checks the story numbers, and stops for
 * good at the first failure, which Status then reports.
 */
#include "search/evaluate/words/occurrences.h"

#include <numeric>

#include "storage/files/transfer.h"
#include "storage/tables/cur_area.h"

namespace karvelon {
namespace {

Posting_Areas Postings_Of(u16 pack, Word_Index index) {
  return index == Word_Index::Core ? Core_Postings(pack) : Word_Postings(pack);
}

// MAX_STORIES is a power of two, so the OR of the numbers is below it exactly when each of them
// is. With a limit of 8, 5 | 2 gives 7 and passes, while a 9 anywhere sets the bit for 8.
bool Are_Story_Numbers(std::span<const u16> numbers) {
  static_assert(std::has_single_bit(MAX_STORIES));
  return std::reduce(numbers.begin(), numbers.end(), u16{0}, std::bit_or<u16>()) < MAX_STORIES;
}

}  // namespace

int Read_Heads(u16 pack, Word_Index index, size_t first, std::span<WORD_REF> heads) {
  if (pack != CURPACK.cur_packid) {
    const Region area = Postings_Of(pack, index).heads;
    return Read_Region(area.Items<WORD_REF>(first, heads.size()), Bytes_Of(heads));
  }
  const std::span table = index == Word_Index::Core ? CURPACK.core_refs : CURPACK.word_refs;
  std::ranges::copy(table.subspan(first, heads.size()), heads.begin());
  return DB_OK;
}

Occurrence_Reader::Occurrence_Reader(const Pack_Word& word, Detail detail)
    : word_(word), detail_(detail), block_(word.head.block) {}

bool Occurrence_Reader::Next() {
  // The previous batch is counted only now, and its arrays are about to be reused, so spans taken
  // from it do not outlast this call.
  delivered_ += size_;
  size_ = 0;
  if (failed_ || delivered_ == word_.Occurrences()) return false;
  if (delivered_ == 0) {
    stories_[0] = word_.head.story;
    positions_[0] = word_.head.pos;
    size_ = 1;
  }
  // With 10000 occurrences, the first batch has the head's and 8192 more, and the second the
  // remaining 1807. A word with one occurrence never touches a block.
  const size_t count = std::min(BATCH, word_.Occurrences() - delivered_ - size_);
  failed_ = (count != 0 && !Append(count)) || !Are_Story_Numbers(Stories());
  return !failed_;
}

bool Occurrence_Reader::Append(size_t count) {
  const Cur_Area& cur = CURPACK;
  if (word_.pack != cur.cur_packid) return Append_From_File(count);
  return word_.index == Word_Index::Core
             ? Append_From_Chain<CORE_BLOCK>(count, cur.cblk_story, cur.cblk_pos, cur.cblk_next)
             : Append_From_Chain<WORD_BLOCK>(count, cur.wblk_story, cur.wblk_pos, cur.wblk_next);
}

bool Occurrence_Reader::Append_From_File(size_t count) {
  const Posting_Areas areas = Postings_Of(word_.pack, word_.index);
  const size_t block_size =
      word_.index == Word_Index::Core ? CORE_BLOCK().size() : WORD_BLOCK().size();
  const size_t run = word_.head.block * block_size;
  // The whole run must fit the area before any of it is read. The head's occurrence is not in the
  // blocks, hence the 1 taken off.
  if ((run + word_.Occurrences() - 1) * sizeof(u16) > areas.stories.size) return false;

  // In the first batch this is the start of the run, as size_ is already 1. After 8193 delivered
  // it is 8192 entries further on.
  const size_t first = run + delivered_ + size_ - 1;
  const auto read = [&](Region area, std::span<u16> batch) {
    return Read_Region(area.Items<u16>(first, count), Bytes_Of(batch.subspan(size_, count))) ==
           DB_OK;
  };
  if (!read(areas.stories, stories_)) return false;
  if (detail_ == WITH_POSITIONS && !read(areas.positions, positions_)) return false;
  size_ += count;
  return true;
}

// BATCH is a multiple of either block size, so each call starts at a block's beginning.
template <class Block>
bool Occurrence_Reader::Append_From_Chain(size_t count, std::span<const Block> stories,
                                          std::span<const Block> positions,
                                          std::span<const u16> next) {
  // The last block is copied whole as well: the batch has room for it.
  for (size_t copied = 0; copied < count; copied += Block().size()) {
    // A link is checked only when its block is needed, so whatever follows the word's last block
    // does no harm.
    if (block_ >= next.size()) return false;
    const size_t offset = (size_ + copied) * sizeof(u16);
    Store(Bytes_Of(stories_), offset, stories[block_]);
    if (detail_ == WITH_POSITIONS) Store(Bytes_Of(positions_), offset, positions[block_]);
    block_ = next[block_];
  }
  size_ += count;
  return true;
}

}  // namespace karvelon

// The occurrences of a word in a pack: the one reader of the word indexes, whichever dictionary the
// word is in and whether the pack is in memory or closed. The caller holds a Gate_Pass.
#pragma once

#include <array>

#include "format/records/index.h"
#include "storage/status.h"

namespace karvelon {

// Which of a pack's two word indexes holds a word.
enum class Word_Index : u8 {
  Core,   // core and function words, by code
  Other,  // global and local words
};

struct Pack_Word {
  u16 pack = 0;
  Word_Index index = Word_Index::Core;
  WORD_REF head = UNUSED_WORD_REF;

  u16 Occurrences() const { return head.In_Use() ? head.count : 0; }
};

// Fills `heads` from head `first` of an index. In a closed pack the function words' are not there.
[[nodiscard]] int Read_Heads(u16 pack, Word_Index index, size_t first, std::span<WORD_REF> heads);

// Delivers a word's occurrences in batches, by story and then by position:
//
//   while (reader.Next()) Use(reader.Stories());
//   return reader.Status();
//
// Every story number delivered is below MAX_STORIES. Their order is the file's, and not checked.
class Occurrence_Reader {
 public:
  enum Detail : u8 { STORIES_ONLY, WITH_POSITIONS };

  Occurrence_Reader(const Pack_Word& word, Detail detail);

  // False at the end, and at a failure. A batch is never empty.
  bool Next();
  // DB_READ_FAILED after a failed read, a block outside its area or a story number out of range.
  [[nodiscard]] int Status() const { return failed_ ? DB_READ_FAILED : DB_OK; }

  std::span<const u16> Stories() const { return {stories_.data(), size_}; }
  std::span<const u16> Positions() const { return {positions_.data(), size_}; }

 private:
  static constexpr size_t BATCH = 8192;  // from the blocks; whole blocks of either size

  // Each appends so many entries of the word's blocks to the batch.
  bool Append(size_t count);
  bool Append_From_File(size_t count);
  template <class Block>
  bool Append_From_Chain(size_t count, std::span<const Block> stories,
                         std::span<const Block> positions, std::span<const u16> next);

  Pack_Word word_;
  Detail detail_;
  bool failed_ = false;
  u16 block_;             // the next of the chain
  size_t delivered_ = 0;  // in earlier batches
  size_t size_ = 0;
  // The first batch also has the head's occurrence. Clearing these would cost more than most reads.
  std::array<u16, 1 + BATCH> stories_;
  std::array<u16, 1 + BATCH> positions_;
};

}  // namespace karvelon

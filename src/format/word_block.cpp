/*
 * Searches a block of sorted words by halving, without unpacking it. A front-coded entry is
 * compared in two steps: the start of the word against the borrowed bytes, then the rest against
 * the bytes behind the code. Both public searches run the same template and differ in the
 * comparison they pass. The walk back to the lending entry has no lower bound, so searching and
 * unpacking need a block that has passed Is_Sound.
 */
#include "format/word_block.h"

#include <algorithm>

namespace karvelon {
namespace {

constexpr u8 FIRST_FRONT_CODE = 0xFC;
constexpr size_t MOST_SHARED = 5;  // by the first code; each later one borrows a byte less

// How many bytes an entry borrows; 0 for a whole word.
size_t Shared_Length(std::string_view entry) {
  // The cast matters where char is signed, as 0xFC would otherwise be negative. An empty entry
  // counts as a whole word.
  const u8 first = entry.empty() ? 0 : static_cast<u8>(entry.front());
  // 0xFC gives 5 - 0 = 5 bytes, 0xFE gives 5 - 2 = 3, and 0xFF gives 2.
  return first >= FIRST_FRONT_CODE ? MOST_SHARED - (first - FIRST_FRONT_CODE) : 0;
}

std::string_view Borrowed(const Word_Block& block, size_t i, size_t shared) {
  while (Shared_Length(block[i]) != 0) --i;
  return block[i].substr(0, shared);
}

template <auto Compare>
int Compare_With_Entry(std::string_view word, const Word_Block& block, size_t i) {
  const size_t shared = Shared_Length(block[i]);
  if (shared == 0) return Compare(word, block[i]);

  // A word shorter than the borrowed bytes cannot equal them, so an order of 0 proves that it has
  // at least `shared` bytes, and the substr(shared) below cannot throw.
  const int order = Compare_Bytes(word.substr(0, shared), Borrowed(block, i, shared));
  return order != 0 ? order : Compare(word.substr(shared), block[i].substr(1));
}

template <auto Compare>
std::optional<u16> Search(std::string_view word, const Word_Block& block) {
  for (size_t low = 0, end = block.size(); low < end;) {
    // The range is half open, and low < end keeps end - 1 from wrapping. With 4 entries the first
    // probe is (0 + 4 - 1) / 2 = 1.
    const size_t middle = (low + end - 1) / 2;
    const int order = Compare_With_Entry<Compare>(word, block, middle);
    if (order == 0) return static_cast<u16>(middle);
    if (order < 0) {
      end = middle;
    } else {
      low = middle + 1;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string Word_Block::Whole_Word(size_t i) const {
  const std::string_view entry = (*this)[i];
  const size_t shared = Shared_Length(entry);
  // With "market" as the lender, an entry of 0xFE and "ry" borrows "mar" and gives "marry". A
  // whole word borrows nothing and keeps its first byte.
  return std::string(Borrowed(*this, i, shared)).append(entry.substr(shared == 0 ? 0 : 1));
}

bool Word_Block::Is_Sound() const {
  if (size() == 0) return true;
  // This comes before the loop, because operator[] trusts the offsets: a falling pair would give a
  // huge length.
  if (!std::ranges::is_sorted(offsets) || offsets.back() > text.size()) return false;

  size_t lendable = 0;
  for (size_t i = 0; i < size(); ++i) {
    const std::string_view entry = (*this)[i];
    const size_t shared = Shared_Length(entry);
    // Nothing can be lent before the first whole word, so a block that begins with a front-coded
    // entry is refused here.
    if (shared > lendable) return false;
    if (shared == 0) lendable = entry.size();
  }
  return true;
}

bool Word_Block::Has_Whole_Words() const {
  for (size_t i = 0; i < size(); ++i) {
    if (Shared_Length((*this)[i]) != 0) return false;
  }
  return true;
}

std::optional<u16> Find_Word_In_Block(std::string_view word, const Word_Block& block) {
  return Search<Compare_Bytes>(word, block);
}

std::optional<u16> Find_Word_In_Block_Len(std::string_view word, const Word_Block& block) {
  if (word.size() > MAX_WORD_LENGTH) return std::nullopt;
  return Search<Compare_Len_First>(word, block);
}

}  // namespace karvelon

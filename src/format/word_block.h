// A sorted dictionary of coded words: a table of offsets, and the words without separators.
#pragma once

#include <optional>
#include <string>

#include "format/limits.h"

namespace karvelon {

// The two orders of coded words. Bytes compare as unsigned; the result is below, at or above 0.
constexpr int Compare_Bytes(std::string_view a, std::string_view b) {
  // Words part within a byte or two, sooner than a call of memcmp would get going.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return static_cast<u8>(a[i]) - static_cast<u8>(b[i]);
  }
  return static_cast<int>(a.size() - b.size());
}

constexpr int Compare_Len_First(std::string_view a, std::string_view b) {
  return a.size() != b.size() ? static_cast<int>(a.size() - b.size()) : Compare_Bytes(a, b);
}

// A view of one block. An entry may be front-coded: a first byte of 0xFC to 0xFF then stands for
// the first 5 to 2 bytes of the nearest earlier entry that is not.
struct Word_Block {
  std::span<const u16> offsets;  // where each entry begins, then where the last ends; or empty
  std::string_view text;

  size_t size() const { return offsets.empty() ? 0 : offsets.size() - 1; }
  // The entry as it is stored.
  std::string_view operator[](size_t i) const {
    return {text.data() + offsets[i], static_cast<size_t>(offsets[i + 1] - offsets[i])};
  }

  // The word of an entry of a sound block.
  std::string Whole_Word(size_t i) const;

  // Whether a block read from a file is safe to search: every entry lies inside the text, and
  // every front-coded one has the bytes that it borrows.
  bool Is_Sound() const;
  // Whether a sound block has no front-coded entry, and so stays sound in any order.
  bool Has_Whole_Words() const;
};

// The index of a word in a sound block that is in the order of Compare_Bytes.
std::optional<u16> Find_Word_In_Block(std::string_view word, const Word_Block& block);
// The same for a block in the order of Compare_Len_First.
std::optional<u16> Find_Word_In_Block_Len(std::string_view word, const Word_Block& block);

}  // namespace karvelon

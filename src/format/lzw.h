// The compression of story texts: LZW with codes of 9 to 13 bits, most significant bit first.
#pragma once

#include <array>
#include <string_view>

#include "platform/host/bytes.h"

namespace karvelon {

// The head of a stored text. Both lengths include it. They are equal when the text follows raw.
struct LZW_BLOCK {
  u16 total;   // with the text expanded, and its NUL
  u16 stored;  // as it is
};
static_assert(sizeof(LZW_BLOCK) == 4);

constexpr size_t LZW_CODES = 1 << 13;

// The compressor's dictionary. Nothing in it outlasts one text.
struct Lzw_Tables {
  std::array<u16, 2 * LZW_CODES> slots;  // a hash table of codes
  std::array<u32, LZW_CODES> strings;    // for each code, its prefix code and last byte
};

// Writes the block of a text and gives its stored length. A text of at most `raw_limit` characters,
// or one that would not shrink, is stored raw; so `block` has room for 5 bytes more than the text.
u16 Lzw_Compress(std::string_view text, Bytes block, u32 raw_limit, Lzw_Tables& tables);

// The size of a block's text with its NUL.
size_t Lzw_Text_Length(Const_Bytes block);

// Writes a block's text with its NUL, and never more than Lzw_Text_Length bytes. Gives 0, or -1
// for a damaged block and for a text that `text` has no room for.
[[nodiscard]] int Lzw_Expand(Const_Bytes block, std::span<char> text);

}  // namespace karvelon

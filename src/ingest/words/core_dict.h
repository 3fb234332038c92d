// The core dictionary: the CORE_WORDS common words, coded, whose places in it are their numbers in
// every pack. It is read from "core.dic" when the database is opened, and never changes afterwards.
#pragma once

#include <vector>

#include "format/word_block.h"

namespace karvelon {

// The head of "core.dic". The offsets and the text of a word block follow it.
struct CORE_DICT_HDR {
  u16 version;
  u16 count;
  u16 text_length;
};
static_assert(sizeof(CORE_DICT_HDR) == 6);

constexpr u16 CORE_DICT_VERSION = 4;

inline std::vector<u16> Core_Dict_Offsets;
inline std::vector<char> Core_Dict_Text;

// Gives DB_OK, or DB_FAILED with db_errno set.
[[nodiscard]] int Load_Core_Dict();

inline Word_Block Core_Dict() {
  return {Core_Dict_Offsets, {Core_Dict_Text.data(), Core_Dict_Text.size()}};
}

// The word number of a coded word.
std::optional<u16> Find_Core_Word(std::string_view coded);

}  // namespace karvelon

// The words that sample stories and the sample core dictionary are made of.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/bytes.h"

namespace karvelon::test {

using Word_List = std::vector<std::string_view>;

// Each list is in small letters, with the words that are commonest in the news first.
struct Vocabulary {
  Word_List nouns;
  Word_List verbs;  // all regular
  Word_List adjectives;
  Word_List others;  // not used by the generator
};
const Vocabulary& English();

// A different pronounceable name for every rank, with a capital; low ranks give short names.
std::string Made_Up_Name(u32 rank);

// The words of a text that are separated by blanks and line ends.
Word_List Split_At_Blanks(std::string_view text);

}  // namespace karvelon::test

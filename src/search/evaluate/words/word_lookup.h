// Finding a word in a pack. Texts are stemmed and coded. The caller holds a Gate_Pass.
#pragma once

#include <optional>
#include <string_view>

#include "search/evaluate/words/occurrences.h"

namespace karvelon {

// These read no file. A function word counts as present in every pack.
bool Core_Word_In_Pack(u16 code, u16 pack);
// The word's number in the global dictionary, if the pack uses it under that number.
std::optional<u16> Find_Global_Word_In_Pack(std::string_view text, u16 pack);
// Its number among the pack's local words.
std::optional<u16> Find_Local_Word(std::string_view text, u16 pack);

// These give nothing when a read fails. A word that the pack lacks has no occurrences.
std::optional<Pack_Word> Core_Word_Record(u16 code, u16 pack);
std::optional<Pack_Word> Literal_Word_Record(std::string_view text, u16 pack);

Pack_Word Literal_Word_Record_Cur(std::string_view text);

}  // namespace karvelon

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

// The records of a query's words, at most MAX_TERMS, each at the place of its code or text. A word
// not asked for, or that the pack lacks, has no occurrences; codes are below CORE_CODES. A closed
// pack's heads come in one read, from the lowest that is wanted to the highest, and so does the
// part of its list that can hold the global words, into memory that the call allocates. Any
// failure gives a status, DB_NO_MEMORY among them.
using Text_Key = std::optional<std::string_view>;
[[nodiscard]] int Core_Word_Records(u16 pack, std::span<const std::optional<u16>> codes,
                                    std::span<Pack_Word> words);
[[nodiscard]] int Literal_Word_Records(u16 pack, std::span<const Text_Key> texts,
                                       std::span<Pack_Word> words);

// Nothing when the read, or the memory for it, fails.
std::optional<Pack_Word> Core_Word_Record(u16 code, u16 pack);

Pack_Word Literal_Word_Record_Cur(std::string_view text);

}  // namespace karvelon

// The two tables that an operator brings: the core dictionary and the subject table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/bytes.h"

namespace karvelon::test {

// A word as the dictionaries keep it: in capitals, stemmed and coded.
std::string Coded_Word(std::string_view word);

// The 8680 coded words of the sample's core dictionary; a word's index is its number. They are the
// English words of stories/vocabulary.h and forms derived from them, but none of its made-up names.
const std::vector<std::string>& Sample_Core_Words();
std::optional<u16> Sample_Core_Number(std::string_view word);

// The content of "core.dic", front-coded wherever that saves a byte.
std::string Sample_Core_Dic();

// The content of "SUBJX000.LST": the built-in subjects under their built-in codes.
std::string Sample_Subject_File();

}  // namespace karvelon::test

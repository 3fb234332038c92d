// Stories name their subjects by mnemonics, and the indexes store codes.
#pragma once

#include <array>

#include "platform/host/ascii.h"
#include "platform/host/bytes.h"

namespace karvelon {

constexpr size_t SUBJECT_KEY_DIGITS = 5;
constexpr char SUBJECT_WILDCARD = '?';  // in a key, for any digit

constexpr void Wildcards_To_Zero(std::span<char> key) {
  std::ranges::replace(key, SUBJECT_WILDCARD, '0');
}

// The code that a key stands for: for a category, the lowest of its range.
constexpr u16 Subject_Code(std::string_view key) {
  std::array<char, SUBJECT_KEY_DIGITS> digits{};
  key.copy(digits.data(), digits.size());
  Wildcards_To_Zero(digits);
  return static_cast<u16>(Leading_Number({digits.data(), digits.size()}));
}

// An entry of a subject table.
struct Subject {
  std::string_view mnemonic;
  std::string_view key;  // the code as written: "16604", or "166??" for all that begin with 166
  u16 code = Subject_Code(key);

  constexpr bool Is_Category() const {
    return key.find(SUBJECT_WILDCARD) != std::string_view::npos;
  }
};

// The order of a subject table: by mnemonic, without regard to case.
constexpr bool Mnemonic_Less(std::string_view a, std::string_view b) {
  const auto folded = [](char c) { return static_cast<u8>(To_Upper(c)); };
  return std::ranges::lexicographical_compare(a, b, {}, folded, folded);
}

// The entry of a table in that order, or null.
constexpr const Subject* Find_Mnemonic(std::span<const Subject> table, std::string_view mnemonic) {
  const auto entry = std::ranges::lower_bound(table, mnemonic, Mnemonic_Less, &Subject::mnemonic);
  return entry != table.end() && Equal_Nocase(entry->mnemonic, mnemonic) ? &*entry : nullptr;
}

}  // namespace karvelon

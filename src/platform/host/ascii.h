// Character classes and comparisons that are ASCII whatever the locale.
#pragma once

#include <algorithm>
#include <string_view>

namespace karvelon {

constexpr bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool Is_Upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool Is_Lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool Is_Letter(char c) { return Is_Upper(c) || Is_Lower(c); }
constexpr bool Is_Space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool Is_Control(char c) { return (c >= '\0' && c < ' ') || c == '\x7F'; }

constexpr char To_Upper(char c) { return Is_Lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool Equal_Nocase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, To_Upper, To_Upper);
}

constexpr bool Starts_With_Nocase(std::string_view text, std::string_view prefix) {
  return Equal_Nocase(text.substr(0, prefix.size()), prefix);
}

// The number at the start of a text: white space, an optional sign, then digits. No digits give 0,
// and a number too large for an int gives the largest one.
constexpr int Leading_Number(std::string_view text) {
  while (!text.empty() && Is_Space(text.front())) text.remove_prefix(1);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  long long value = 0;
  for (; !text.empty() && Is_Digit(text.front()); text.remove_prefix(1)) {
    value = std::min(value * 10 + (text.front() - '0'), 0x7FFFFFFFLL);
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace karvelon

// What a word is, and how a text is cut into words.
#pragma once

#include "format/limits.h"
#include "format/short_text.h"
#include "platform/host/ascii.h"

namespace karvelon {

// A word in any of its forms: as written, as a stem, or coded.
using Word = Short_Text<MAX_WORD_LENGTH>;

inline Word Upper_Case(std::string_view word) {
  Word upper;
  for (const char c : word) upper.Append(To_Upper(c));
  return upper;
}

// A table, since it is asked about every byte of every story.
inline constexpr auto WORD_CHARS = [] {
  std::array<bool, 256> table{};
  for (char c = ' '; c <= 'z'; ++c) {
    table[static_cast<u8>(c)] = Is_Letter(c) || Is_Digit(c) || c == '&';
  }
  return table;
}();

constexpr bool Is_Word_Char(char c) { return WORD_CHARS[static_cast<u8>(c)]; }

// A word in its place in a text.
struct Text_Word {
  std::string_view onward;  // the text from the word's first character to the end
  size_t length;            // 0 when the text has no further word
  char before;              // NUL at the very start of the text
  char after;               // NUL at its end
  bool new_line;            // there was a CR or LF among the separators in front

  constexpr std::string_view Text() const { return {onward.data(), length}; }
  // The text behind the word, where the search for the next one begins.
  constexpr std::string_view Rest() const { return {onward.begin() + length, onward.end()}; }
};

// The first word of a text that holds no NUL.
constexpr Text_Word Next_Word(std::string_view text) {
  char before = '\0';
  bool new_line = false;
  for (; !text.empty() && !Is_Word_Char(text.front()); text.remove_prefix(1)) {
    before = text.front();
    new_line |= before == '\r' || before == '\n';
  }
  size_t length = 0;
  while (length < text.size() && Is_Word_Char(text[length])) ++length;
  return {text, length, before, length < text.size() ? text[length] : '\0', new_line};
}

}  // namespace karvelon

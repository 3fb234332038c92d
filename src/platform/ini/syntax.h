// The lines of an INI file. A reader holds the text that is still unread, and these take from it.
#pragma once

#include <string_view>

namespace karvelon {

enum class Ini_Line { End_Of_File, Section, Key, Other };

struct Ini_Token {
  Ini_Line kind;
  std::string_view name;  // of the section or key, not yet trimmed
};

// Without the white space and control characters at either end.
std::string_view Trim(std::string_view text);

// Tells the kind of the next line by its first 99 characters, and takes a section line up to its
// "]" or a key line up to its "=". Takes nothing of a comment or any other line.
Ini_Token Ini_Next_Token(std::string_view& unread);

// Takes the rest of the current line with its line feed.
std::string_view Ini_Read_Rest(std::string_view& unread);

}  // namespace karvelon

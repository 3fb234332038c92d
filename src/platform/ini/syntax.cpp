#include "platform/ini/syntax.h"

#include <algorithm>

#include "platform/host/ascii.h"

namespace karvelon {
namespace {

constexpr std::size_t EXAMINED_LENGTH = 99;

bool Is_Padding(char c) { return Is_Space(c) || Is_Control(c); }

}  // namespace

std::string_view Trim(std::string_view text) {
  while (!text.empty() && Is_Padding(text.back())) text.remove_suffix(1);
  while (!text.empty() && Is_Padding(text.front())) text.remove_prefix(1);
  return text;
}

Ini_Token Ini_Next_Token(std::string_view& unread) {
  constexpr auto NOWHERE = std::string_view::npos;
  if (unread.empty()) return {Ini_Line::End_Of_File, {}};
  const std::string_view line = unread.substr(0, std::min(unread.find('\n'), EXAMINED_LENGTH));
  if (const auto bracket = line.find(']'); line.starts_with('[') && bracket != NOWHERE) {
    unread.remove_prefix(bracket + 1);
    return {Ini_Line::Section, line.substr(1, bracket - 1)};
  }
  if (const auto equals = line.find('='); !line.starts_with(';') && equals != NOWHERE) {
    unread.remove_prefix(equals + 1);
    return {Ini_Line::Key, line.substr(0, equals)};
  }
  return {Ini_Line::Other, {}};
}

std::string_view Ini_Read_Rest(std::string_view& unread) {
  const std::string_view rest = unread.substr(0, std::min(unread.find('\n'), unread.size()) + 1);
  unread.remove_prefix(rest.size());
  return rest;
}

}  // namespace karvelon

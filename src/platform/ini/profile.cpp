#include "platform/ini/profile.h"

#include <algorithm>
#include <tuple>

#include "platform/host/ascii.h"
#include "platform/host/file.h"
#include "platform/host/host_code.h"
#include "platform/ini/syntax.h"

namespace karvelon {
namespace {

constexpr size_t NUMBER_LENGTH = 9;
constexpr size_t LONGEST_EDITED_PATH = 99;  // of an INI file that is rewritten through a draft
constexpr std::string_view DRAFT_ENDING = "imf";

// A file that does not exist reads as empty; one that cannot be read gives nothing.
std::optional<std::string> Read_Ini(std::string_view path) {
  const File file(path, Open_Mode::Read);
  if (file) return file.Read_All();
  if (Last_Host_Code() == HOST_NOT_FOUND) return "";
  return std::nullopt;
}

// Calls `visit(kind, trimmed name, rest of the line)` for each line.
void For_Each_Line(std::string_view unread, auto visit) {
  while (!unread.empty()) {
    const Ini_Token token = Ini_Next_Token(unread);
    visit(token.kind, Trim(token.name), Ini_Read_Rest(unread));
  }
}

std::string Section_Line(std::string_view name) { return '[' + std::string(name) + "]\r\n"; }

std::string Key_Line(std::string_view name, std::string_view value) {
  return std::string(name).append("=").append(value).append("\r\n");
}

std::string Edited(std::string_view text, std::string_view section,
                   std::optional<std::string_view> key, std::string_view new_line) {
  std::string result;
  bool in_section = false;
  bool done = false;
  For_Each_Line(text, [&](Ini_Line kind, std::string_view name, std::string_view rest) {
    rest = rest.substr(0, rest.find_first_of("\r\n\x1A"));
    if (kind == Ini_Line::Section) {
      const bool last_chance = in_section && !done;
      if (last_chance) result += new_line;
      done = done || last_chance;
      in_section = !last_chance && Equal_Nocase(name, section);
      result += Section_Line(name);
    } else if (kind == Ini_Line::Other) {
      result.append(rest).append("\r\n");
    } else if (!in_section || (key && !Equal_Nocase(name, *key))) {
      result += Key_Line(name, rest);
    } else if (key) {
      result += new_line;
      done = true;
    }
  });
  if (!done && !in_section) result += Section_Line(section);
  if (!done) result += new_line;
  return result;
}

bool Replace_File(std::string_view path, std::string_view draft_path, std::string_view text) {
  File draft(draft_path, Open_Mode::Create);
  if (!draft) return false;
  if (draft.Append(text) && draft.Sync() && draft.Close() && Rename_File(draft_path, path)) {
    return true;
  }
  std::ignore = Remove_File(draft_path);
  return false;
}

}  // namespace

std::string Get_Profile_String(std::string_view section, std::optional<std::string_view> key,
                               std::string_view fallback, size_t most, std::string_view path) {
  const std::string text = Read_Ini(path).value_or("");
  std::optional<std::string> found;
  bool in_section = false;
  For_Each_Line(text, [&](Ini_Line kind, std::string_view name, std::string_view rest) {
    if (kind == Ini_Line::Section) in_section = Equal_Nocase(name, section);
    if (kind != Ini_Line::Key || !in_section) return;
    if (!key) {
      found = (found ? *found + '\0' : "").append(name);
    } else if (!found && Equal_Nocase(name, *key)) {
      found = Trim(rest.substr(0, most));
    }
  });
  return found.value_or(key ? std::string(fallback) : "").substr(0, most);
}

int Get_Profile_Int(std::string_view section, std::string_view key, int fallback,
                    std::string_view path) {
  const std::string value = Get_Profile_String(section, key, "", NUMBER_LENGTH, path);
  return value.empty() ? fallback : std::max(Leading_Number(value), 0);
}

bool Write_Profile_String(std::string_view section, std::optional<std::string_view> key,
                          std::optional<std::string_view> value, std::string_view path) {
  if (path.size() < DRAFT_ENDING.size() || path.size() > LONGEST_EDITED_PATH || (value && !key)) {
    return false;
  }
  std::string draft_path(path.substr(0, path.size() - DRAFT_ENDING.size()));
  draft_path += DRAFT_ENDING;
  if (Equal_Nocase(draft_path, path)) return false;  // it would be overwritten in place

  const auto text = Read_Ini(path);
  const std::string new_line = key && value ? Key_Line(*key, *value) : "";
  return text && Replace_File(path, draft_path, Edited(*text, section, key, new_line));
}

}  // namespace karvelon

#include "platform/ini.h"

#include <algorithm>
#include <utility>

#include "platform/host/ascii.h"
#include "platform/host/file.h"
#include "platform/host/host_code.h"
#include "platform/host/path.h"
#include "platform/host/process.h"
#include "platform/ini/profile.h"

namespace karvelon {
namespace {

constexpr const char* HOME_VARIABLE = "KARVELON";
constexpr const char* DEFAULT_SECTION = "KARVELON";
constexpr std::string_view INI_FILE = "KARVELON.INI";

constexpr size_t LONGEST_SECTION = 32;
constexpr size_t LONGEST_VALUE = 99;
constexpr size_t LONGEST_INI_PATH = 259;  // the INI file's full name, as the search builds it
constexpr size_t LONGEST_HOME_DIR = LONGEST_INI_PATH - INI_FILE.size() - 1;

std::string Ini_Section;
std::optional<std::string> Home_Dir_Cache;

// The directory of the first option "/Idir" or "/I dir"; empty when there is none.
std::string_view Ini_Option(std::span<const char* const> arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!Starts_With_Nocase(argument, "/I") && !Starts_With_Nocase(argument, "-I")) continue;
    const std::string_view attached = argument.substr(2);
    return attached.empty() && i + 1 < arguments.size() ? arguments[i + 1] : attached;
  }
  return {};
}

}  // namespace

void Set_Ini_Section(std::string_view name) { Ini_Section = name.substr(0, LONGEST_SECTION); }

std::optional<std::string> Get_Ini_Section() {
  if (Ini_Section.empty()) return std::nullopt;
  return Ini_Section;
}

std::optional<std::string> Get_Env(const std::string& key) {
  if (const auto path = Find_Ini_File()) {
    const std::string section = Get_Ini_Section().value_or(DEFAULT_SECTION);
    std::string value = Get_Profile_String(section, key, "", LONGEST_VALUE, *path);
    if (!value.empty()) return value;
  }
  return Environment_Value(key);
}

int Scan_Env(const std::string& key, std::string& value) {
  const auto found = Get_Env(key);
  value = found.value_or("");
  return found ? 0 : HOST_NO_VARIABLE;
}

std::optional<std::string> Get_Home_Dir() {
  if (!Home_Dir_Cache) {
    const std::string value = Environment_Value(HOME_VARIABLE).value_or("");
    if (value.size() <= LONGEST_HOME_DIR) Home_Dir_Cache = Normalise_Home_Dir(value);
  }
  return Home_Dir_Cache;
}

std::optional<std::string> Normalise_Home_Dir(std::string_view text) {
  while (!text.empty() && Is_Space(text.front())) text.remove_prefix(1);
  while (!text.empty() && Is_Space(text.back())) text.remove_suffix(1);
  const bool on_drive = Is_Drive_Path(text);
  if (text.empty() || (!on_drive && text.find(':') != std::string_view::npos)) return std::nullopt;

  const size_t ending = text.size() - std::min(text.size(), INI_FILE.size());
  std::string directory(Equal_Nocase(text.substr(ending), INI_FILE) ? text.substr(0, ending)
                                                                    : text);
  if (on_drive) std::ranges::transform(directory, directory.begin(), To_Upper);
  if (!directory.empty() && !Is_Separator(directory.back())) directory += Separator_For(directory);
  return directory;
}

std::optional<std::string> Find_Ini_File(std::span<const char* const> arguments) {
  if (auto path = Make_Ini_Path(Ini_Option(arguments))) return path;
  return Make_Ini_Path(Environment_Value(HOME_VARIABLE).value_or("."));
}

std::optional<std::string> Make_Ini_Path(std::string_view directory) {
  if (directory.empty()) return std::nullopt;
  if (Is_Separator(directory.back())) directory.remove_suffix(1);
  std::string path = std::string(directory) + Separator_For(directory) + std::string(INI_FILE);
  if (path.size() > LONGEST_INI_PATH || !Path_Exists(path)) return std::nullopt;
  return path;
}

int Copy_Env_Block(Block_Handle& block, u16& offset, u16 extra) {
  const std::string strings = Environment_Strings();
  const size_t size = strings.size() + extra + 1;
  if (!std::in_range<u16>(size)) return HOST_INVALID;
  if (const int rc = Alloc_Seg(size, block, Seg_Kind::Private)) return rc;
  std::ranges::copy(strings, Block_Bytes(block).begin());
  offset = strings.size();
  return 0;
}

}  // namespace karvelon

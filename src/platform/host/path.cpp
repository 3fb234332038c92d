#include "platform/host/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/host/ascii.h"

namespace karvelon {
namespace {

// The spelling that `name` has in a directory; as given when it is exact or absent.
std::string Spelling_In(const std::string& directory, const std::string& name) {
  struct stat info {};
  if (::lstat((directory + '/' + name).c_str(), &info) == 0) return name;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
  while (const dirent* entry = listing ? ::readdir(listing.get()) : nullptr) {
    if (Equal_Nocase(entry->d_name, name)) return entry->d_name;
  }
  return name;
}

}  // namespace

bool Is_Drive_Path(std::string_view path) {
  return path.size() >= 2 && Is_Letter(path[0]) && path[1] == ':';
}

char Separator_For(std::string_view directory) { return Is_Drive_Path(directory) ? '\\' : '/'; }

std::string Host_Path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return {};
  std::string slashed(path);
  std::ranges::replace(slashed, '\\', '/');
  if (!Is_Drive_Path(path)) return slashed;

  const char* drives = std::getenv("KARVELON_DRIVES");
  if (drives == nullptr || *drives == '\0') return {};
  slashed[1] = '/';
  std::string resolved = drives;
  for (size_t start = 0, end = 0; start < slashed.size(); start = end + 1) {
    end = std::min(slashed.find('/', start), slashed.size());
    if (end > start) resolved += '/' + Spelling_In(resolved, slashed.substr(start, end - start));
  }
  return resolved;
}

}  // namespace karvelon

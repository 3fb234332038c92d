#include "platform/host/disk.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/host/path.h"
#include "platform/host/system_call.h"

namespace karvelon {

u32 Disk_Free_Bytes(std::string_view path) {
  const std::string name = Host_Path(path);
  struct statvfs drive {};
  if (Uninterrupted([&] { return ::statvfs(name.c_str(), &drive); }) != 0) return 0;
  const u64 blocks = std::min<u64>(drive.f_bavail, MOST_FREE_BYTES);
  return std::min<u64>(blocks * drive.f_frsize, MOST_FREE_BYTES);
}

bool Remove_Files_In(std::string_view directory, std::string_view kept) {
  namespace fs = std::filesystem;
  // Behind a drive letter the kept file may be spelt in any case.
  const std::string kept_path = Host_Path(std::string(directory) + '/' + std::string(kept));
  const fs::path kept_name = kept.empty() ? fs::path() : fs::path(kept_path).filename();

  std::error_code error;
  for (fs::directory_iterator entry(Host_Path(directory), error); !error && entry != end(entry);
       entry.increment(error)) {
    if (entry->path().filename() == kept_name) continue;
    if (::unlink(entry->path().c_str()) == 0 || errno == ENOENT) continue;
    if (!fs::is_directory(entry->symlink_status(error))) return false;
  }
  return !error;
}

}  // namespace karvelon

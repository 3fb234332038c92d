#include "platform/host/disk.h"

#include <sys/stat.h>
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

namespace {

constexpr u64 STAT_BLOCK_SIZE = 512;  // the unit of st_blocks, whatever the file system

// Gives `visit` each entry of a directory but the kept one, while it gives true.
bool For_Entries_But(std::string_view directory, std::string_view kept, auto visit) {
  namespace fs = std::filesystem;
  // Behind a drive letter the kept file may be spelt in any case.
  const std::string kept_path = Host_Path(std::string(directory) + '/' + std::string(kept));
  const fs::path kept_name = kept.empty() ? fs::path() : fs::path(kept_path).filename();

  std::error_code error;
  for (fs::directory_iterator entry(Host_Path(directory), error); !error && entry != end(entry);
       entry.increment(error)) {
    if (entry->path().filename() != kept_name && !visit(*entry)) return false;
  }
  return !error;
}

}  // namespace

bool Remove_Files_In(std::string_view directory, std::string_view kept) {
  return For_Entries_But(directory, kept, [](const std::filesystem::directory_entry& entry) {
    if (::unlink(entry.path().c_str()) == 0 || errno == ENOENT) return true;
    std::error_code error;
    return std::filesystem::is_directory(entry.symlink_status(error));
  });
}

u64 Room_Held_By_Files_In(std::string_view directory, std::string_view kept) {
  struct stat home {};
  if (::stat(Host_Path(directory).c_str(), &home) != 0) return 0;
  u64 bytes = 0;
  // What is mounted on an entry, or linked from elsewhere, stays where it is.
  For_Entries_But(directory, kept, [&](const std::filesystem::directory_entry& entry) {
    struct stat file {};
    if (::lstat(entry.path().c_str(), &file) == 0 && !S_ISDIR(file.st_mode) && file.st_nlink == 1 &&
        file.st_dev == home.st_dev) {
      bytes += static_cast<u64>(file.st_blocks) * STAT_BLOCK_SIZE;
    }
    return true;
  });
  return bytes;
}

}  // namespace karvelon

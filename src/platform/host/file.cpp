/*
 * Opens, transfers, syncs and names files through descriptors. Both File and Sync_Directory open
 * by way of Open_Descriptor, which converts the path, refuses named pipes and keeps the result
 * clear of descriptors 0 to 2. Reads and block writes carry an explicit offset, so the threads
 * that share a File share no position. Failures come back as false or an empty optional.
 */
#include "platform/host/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/host/path.h"
#include "platform/host/system_call.h"

namespace karvelon {
namespace {

// Bounds what Read_All allocates on the strength of a file's reported size.
constexpr u64 LONGEST_TEXT = 16 << 20;

int Open_Flags(Open_Mode mode) {
  switch (mode) {
    case Open_Mode::Read: return O_RDONLY;
    case Open_Mode::Update: return O_RDWR;
    case Open_Mode::Create: return O_WRONLY | O_CREAT | O_TRUNC;
    // On Linux O_APPEND sends even a pwrite to the end of the file, so the offset given to Fwrite
    // has no effect in this mode.
    case Open_Mode::Append: return O_WRONLY | O_CREAT | O_APPEND;
  }
  return O_RDONLY;
}

// A program started with its console closed would get that descriptor for a database file, and
// print into the file.
int Clear_Of_Console(int fd) {
  // A failed open passes through as it is, with its errno still set for the caller.
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  // Takes the lowest free number from 3 up.
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

int Open_Descriptor(std::string_view path, int flags) {
  const std::string name = Host_Path(path);
  // Opening a named pipe would wait, perhaps for ever, for somebody to open its other end.
  if (std::error_code ignored; std::filesystem::is_fifo(name, ignored)) {
    errno = EINVAL;
    return -1;
  }
  // The umask narrows 0666, which counts only when the flags include O_CREAT.
  return Clear_Of_Console(
      Uninterrupted([&] { return ::open(name.c_str(), flags | O_CLOEXEC, 0666); }));
}

std::optional<File_Id> Id_Of(const std::string& host_path) {
  struct stat info {};
  // Since stat follows links, a link and its target get the same id, and a link that leads nowhere
  // gets none.
  if (::stat(host_path.c_str(), &info) != 0) return std::nullopt;
  return File_Id{info.st_dev, info.st_ino};
}

bool Sync_Descriptor(int fd) {
  return Uninterrupted([&] { return ::fsync(fd); }) == 0;
}

}  // namespace

// A directory can be opened with O_RDONLY, so it has to be recognised afterwards and given up.
// EISDIR is set after the close, which could otherwise overwrite it.
File::File(std::string_view path, Open_Mode mode) : fd_(Open_Descriptor(path, Open_Flags(mode))) {
  struct stat info {};
  if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(std::exchange(fd_, -1));
    errno = EISDIR;
  }
}

// The file held before ends up in `taken`, whose destructor closes it. Moving a file to itself
// leaves it open, because the swap brings the descriptor back.
File& File::operator=(File&& other) noexcept {
  File taken(std::move(other));
  std::swap(fd_, taken.fd_);
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<u64> File::Size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return std::nullopt;
  return info.st_size;
}

std::optional<size_t> File::Read_Up_To(Bytes buffer, u64 offset) const {
  return Move_Bytes(buffer, [&](Bytes rest, size_t done) {
    // `done` counts the bytes already moved: at offset 100 with 40 bytes done, the next read
    // starts at 140.
    return ::pread(fd_, rest.data(), rest.size(), static_cast<off_t>(offset + done));
  });
}

std::optional<std::string> File::Read_All() const {
  const auto size = Size();
  if (!size || *size > LONGEST_TEXT) return std::nullopt;
  std::string text(*size, '\0');
  // A file that shrinks after Size was asked comes up short here, and gives nothing rather than
  // text padded with zeros.
  if (!Fread(*this, Bytes_Of(text), 0)) return std::nullopt;
  return text;
}

bool File::Append(std::string_view text) const { return Write_Fully(fd_, Bytes_Of(text)); }

// A length of 0 means up to the end of the file. This waits for no completion and writes no
// metadata, so it cannot stand in for Sync.
void File::Start_Writeback() const { ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); }

bool File::Sync() const { return Sync_Descriptor(fd_); }

// The member is cleared before the close, so the destructor cannot close a number that another
// thread may have been given since. Closing when no file is held succeeds.
bool File::Close() { return fd_ < 0 || ::close(std::exchange(fd_, -1)) == 0; }

bool Fread(const File& file, Bytes block, u64 offset) {
  // An empty optional equals no size, so an error and an early end of file both give false.
  return file.Read_Up_To(block, offset) == block.size();
}

bool Fwrite(const File& file, Const_Bytes block, u64 offset) {
  const auto written = Move_Bytes(block, [&](Const_Bytes rest, size_t done) {
    return ::pwrite(file.Descriptor(), rest.data(), rest.size(), static_cast<off_t>(offset + done));
  });
  return written == block.size();
}

bool Fputc_Raw(const File& file, u8 byte, u64 offset) {
  return Fwrite(file, Bytes_Of(byte), offset);
}

bool Path_Exists(std::string_view path) { return Identify(path).has_value(); }

bool Remove_File(std::string_view path) {
  return ::unlink(Host_Path(path).c_str()) == 0 || errno == ENOENT;
}

bool Rename_File(std::string_view from, std::string_view to) {
  // Both paths must lie on one file system, or rename fails.
  return ::rename(Host_Path(from).c_str(), Host_Path(to).c_str()) == 0;
}

bool Sync_Directory(std::string_view directory) {
  const int fd = Open_Descriptor(directory.empty() ? "." : directory, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool synced = Sync_Descriptor(fd);
  // The close comes first in the condition, so that it also happens after a failed sync.
  return ::close(fd) == 0 && synced;
}

std::optional<File_Id> Identify(std::string_view path) { return Id_Of(Host_Path(path)); }

std::optional<File_Id> Identify_Home_Of(std::string_view path) {
  std::error_code ignored;  // the path is then empty
  return Id_Of(std::filesystem::canonical(Host_Path(path), ignored).parent_path());
}

}  // namespace karvelon

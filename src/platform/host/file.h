// Open files and their unbuffered transfers. Every path may be in either form of path.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/host/bytes.h"

namespace karvelon {

enum class Open_Mode {
  Read,    // an existing file, for reading
  Update,  // an existing file, for reading and writing
  Create,  // a new or emptied file, for writing
  Append,  // a new or existing file, for writing at its end
};

// An open file, or none. Transfers carry their own offset, so threads may share one.
class File {
 public:
  File() = default;
  // Holds no file when the open fails; errno then tells why. A directory or a named pipe does
  // not open.
  File(std::string_view path, Open_Mode mode);
  File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  File& operator=(File&& other) noexcept;
  ~File();

  explicit operator bool() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

  [[nodiscard]] std::optional<u64> Size() const;
  // Reads until the buffer is full or the file ends. Gives the count, or nothing on an error.
  [[nodiscard]] std::optional<size_t> Read_Up_To(Bytes buffer, u64 offset) const;
  // For the small text files. Gives nothing on an error, and for a file of more than 16 MiB.
  [[nodiscard]] std::optional<std::string> Read_All() const;
  // Writes behind whatever was written or opened for appending before.
  [[nodiscard]] bool Append(std::string_view text) const;
  // Asks for what has been written to start towards the disk, so that Sync has less to wait for.
  void Start_Writeback() const;
  [[nodiscard]] bool Sync() const;
  // The file is closed even when this fails, but what was written to it may be lost.
  [[nodiscard]] bool Close();

 private:
  int fd_ = -1;
};

// Each moves the whole block or fails; a failure may leave part of it moved.
[[nodiscard]] bool Fread(const File& file, Bytes block, u64 offset);
[[nodiscard]] bool Fwrite(const File& file, Const_Bytes block, u64 offset);
[[nodiscard]] bool Fputc_Raw(const File& file, u8 byte, u64 offset);

bool Path_Exists(std::string_view path);
// Succeeds also when there was no such file.
[[nodiscard]] bool Remove_File(std::string_view path);
// Replaces `to` in one step.
[[nodiscard]] bool Rename_File(std::string_view from, std::string_view to);
// Makes the creations, renamings and removals in a directory durable. "" is the current one.
[[nodiscard]] bool Sync_Directory(std::string_view directory);

// What a path leads to, links followed. Two paths name the same thing when these are equal.
struct File_Id {
  u64 device;
  u64 inode;
  bool operator==(const File_Id&) const = default;
};
std::optional<File_Id> Identify(std::string_view path);
// The directory in which a file really lies, which for a link is not the one in its path.
std::optional<File_Id> Identify_Home_Of(std::string_view path);

}  // namespace karvelon

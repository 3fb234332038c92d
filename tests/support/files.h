// Files, as a test wants them: whole, patched and compared. Whatever cannot be done throws.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/bytes.h"

namespace karvelon::test {
namespace fs = std::filesystem;

std::string File_Text(const fs::path& file);
// Exactly `size` bytes.
std::string File_Text(const fs::path& file, u64 offset, size_t size);

// Creates or replaces the file.
void Put_File(const fs::path& file, std::string_view text);
// Overwrites part of an existing file.
void Patch_File(const fs::path& file, u64 offset, std::string_view text);

template <Storable T>
std::string Stored_Form(const T& value) {
  return std::string(Text_Of(Bytes_Of(value)));
}

template <Storable T>
T Peek(const fs::path& file, u64 offset) {
  return Load<T>(Bytes_Of(File_Text(file, offset, sizeof(T))));
}

template <Storable T>
void Poke(const fs::path& file, u64 offset, const T& value) {
  Patch_File(file, offset, Stored_Form(value));
}

// Makes `to` hold the files of `from` and nothing else. Holes stay holes, so a database of any
// size costs only what has been written to it. Subdirectories are not copied.
void Copy_Directory(const fs::path& from, const fs::path& to);

// The bytes from `begin` up to `end`.
struct Byte_Range {
  u64 begin;
  u64 end;
  bool operator==(const Byte_Range&) const = default;
};

// The runs of bytes that differ, in order. Bytes that only one file has differ.
std::vector<Byte_Range> Changed_Ranges(const fs::path& a, const fs::path& b);
bool Same_Bytes(const fs::path& a, const fs::path& b, u64 offset, size_t size);
// The sorted names of the files that differ or that only one directory has.
std::vector<std::string> Changed_Files(const fs::path& a, const fs::path& b);

}  // namespace karvelon::test

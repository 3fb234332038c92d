/*
 * Reads, writes, copies and compares the files that tests inspect, passing over holes so that
 * large sparse files stay cheap. File contents go through Direct_File, which throws on any failure
 * or short transfer instead of returning an error. The comparisons share Visit_Changes, which
 * walks two files in step and reports the chunks that differ. Directories are handled flat: only
 * the regular files directly inside them count.
 */
#include "support/files.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>

namespace karvelon::test {
namespace {

// The most that a comparison loads of each file at a time.
constexpr size_t CHUNK_SIZE = 256 * 1024;

// Goes to the kernel directly, so that an Interception neither sees nor fails a test's own looks.
class Direct_File {
 public:
  Direct_File(const fs::path& path, int flags)
      : path_(path),
        fd_(static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path.c_str(), flags, 0666))) {
    // When this throws, the destructor does not run, which is right as there is no descriptor to
    // close.
    Require(fd_ >= 0, "open");
  }
  Direct_File(const Direct_File&) = delete;
  Direct_File& operator=(const Direct_File&) = delete;
  ~Direct_File() { ::syscall(SYS_close, fd_); }

  // Moves the file position, which does no harm because reads and writes here name their own
  // offset.
  u64 Size() const { return ::lseek(fd_, 0, SEEK_END); }

  void Read(u64 offset, std::span<char> text) const {
    // A short read is an error too, so a range that goes past the end of the file throws.
    Require(::syscall(SYS_pread64, fd_, text.data(), text.size(), offset) == std::ssize(text),
            "read");
  }

  std::string Read(u64 offset, size_t size) const {
    std::string text(size, '\0');
    Read(offset, text);
    return text;
  }

  void Write(u64 offset, std::string_view text) const {
    Require(::syscall(SYS_pwrite64, fd_, text.data(), text.size(), offset) == std::ssize(text),
            "write");
  }

  // The first offset from `offset` on that is not in a hole, or `limit` if that is less.
  u64 Next_Data(u64 offset, u64 limit) const {
    const off_t found = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
    // The seek fails when no data follows, as in a hole that reaches to the end, and `limit` then
    // ends the caller's loop.
    return found < 0 ? limit : std::min<u64>(found, limit);
  }

  // The end of a file counts as a hole, so there is an answer for any offset within it.
  u64 Next_Hole(u64 offset) const { return ::lseek(fd_, static_cast<off_t>(offset), SEEK_HOLE); }

 private:
  void Require(bool done, const std::string& verb) const {
    if (!done) throw std::runtime_error("cannot " + verb + " " + path_.string());
  }

  fs::path path_;
  int fd_;
};

void Copy_Sparse(const fs::path& from, const fs::path& to) {
  // Not from the heap, where under a sanitizer it would cost more than the copying.
  std::array<char, 32 * 1024> buffer;
  static constexpr decltype(buffer) ZEROS{};
  const Direct_File source(from, O_RDONLY);
  const Direct_File target(to, O_WRONLY | O_CREAT | O_TRUNC);
  const u64 size = source.Size();
  // Sets the full length first, so that a hole at the end, or zeros skipped below, still count
  // towards the size.
  fs::resize_file(to, size);
  for (u64 at = source.Next_Data(0, size); at < size; at = source.Next_Data(at, size)) {
    // Limited by the next hole and by the buffer: 40960 bytes of data go over as 32768 and then
    // 8192.
    const std::string_view data(buffer.data(), std::min(source.Next_Hole(at) - at, buffer.size()));
    source.Read(at, std::span(buffer).first(data.size()));
    // Chunks of zeros are not written, since the truncated and extended target already reads as
    // zeros there.
    if (!std::string_view(ZEROS.data(), ZEROS.size()).starts_with(data)) target.Write(at, data);
    at += data.size();
  }
}

// Calls `visit(offset, bytes of a, bytes of b)` for each chunk that differs, until it gives false.
bool Visit_Changes(const Direct_File& a, const Direct_File& b, Byte_Range range, auto visit) {
  const auto next = [&](u64 at) {
    // Skips only what is a hole in both files. Where one has data, the other's hole reads as zeros
    // and is compared like the rest.
    return std::min(a.Next_Data(at, range.end), b.Next_Data(at, range.end));
  };
  // The range must lie within both files, or the reads below throw.
  for (u64 at = next(range.begin); at < range.end; at = next(at)) {
    const size_t size = std::min(range.end - at, CHUNK_SIZE);
    const std::string left = a.Read(at, size);
    const std::string right = b.Read(at, size);
    if (left != right && !visit(at, left, right)) return false;
    at += size;
  }
  return true;
}

// Joins a range to the last one if they touch: {4, 5} and then {5, 6} become {4, 6}. Ranges must
// come in ascending order.
void Add_Range(std::vector<Byte_Range>& ranges, Byte_Range range) {
  if (!ranges.empty() && ranges.back().end == range.begin) {
    ranges.back().end = range.end;
  } else {
    ranges.push_back(range);
  }
}

std::set<std::string> File_Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) names.insert(entry.path().filename());
  }
  return names;
}

}  // namespace

std::string File_Text(const fs::path& file) {
  const Direct_File source(file, O_RDONLY);
  return source.Read(0, source.Size());
}

std::string File_Text(const fs::path& file, u64 offset, size_t size) {
  return Direct_File(file, O_RDONLY).Read(offset, size);
}

void Put_File(const fs::path& file, std::string_view text) {
  Direct_File(file, O_WRONLY | O_CREAT | O_TRUNC).Write(0, text);
}

void Patch_File(const fs::path& file, u64 offset, std::string_view text) {
  // Without O_CREAT or O_TRUNC the file must exist already, and the bytes around the patch stay.
  Direct_File(file, O_WRONLY).Write(offset, text);
}

void Copy_Directory(const fs::path& from, const fs::path& to) {
  // Whatever `to` held is lost, so it must not be the same directory as `from`.
  fs::remove_all(to);
  fs::create_directories(to);
  for (const std::string& name : File_Names(from)) Copy_Sparse(from / name, to / name);
}

std::vector<Byte_Range> Changed_Ranges(const fs::path& a, const fs::path& b) {
  const Direct_File left(a, O_RDONLY);
  const Direct_File right(b, O_RDONLY);
  const auto [shorter, longer] = std::minmax({left.Size(), right.Size()});
  std::vector<Byte_Range> ranges;
  Visit_Changes(left, right, {0, shorter}, [&](u64 at, std::string_view x, std::string_view y) {
    for (size_t i = 0; i < x.size(); ++i) {
      if (x[i] != y[i]) Add_Range(ranges, {at + i, at + i + 1});
    }
    return true;
  });
  // The tail that only one file has counts as changed, even if it is all zeros. With sizes 100 and
  // 120 and a difference at byte 99, the result is the single range {99, 120}.
  if (shorter < longer) Add_Range(ranges, {shorter, longer});
  return ranges;
}

bool Same_Bytes(const fs::path& a, const fs::path& b, u64 offset, size_t size) {
  const Direct_File left(a, O_RDONLY);
  const Direct_File right(b, O_RDONLY);
  // A range beyond the end of either file gives false rather than an exception. The visitor
  // refuses the first difference, which ends the walk.
  return offset + size <= std::min(left.Size(), right.Size()) &&
         Visit_Changes(left, right, {offset, offset + size}, [](auto&&...) { return false; });
}

std::vector<std::string> Changed_Files(const fs::path& a, const fs::path& b) {
  std::set<std::string> names = File_Names(a);
  names.merge(File_Names(b));
  std::erase_if(names, [&](const std::string& name) {
    // A file that only one directory has stays in the result as changed.
    if (!fs::exists(a / name) || !fs::exists(b / name)) return false;
    const u64 size = fs::file_size(a / name);
    // Sizes go first, since Same_Bytes looks only at the first `size` bytes and would miss a
    // longer tail in `b`.
    return size == fs::file_size(b / name) && Same_Bytes(a / name, b / name, 0, size);
  });
  return {names.begin(), names.end()};
}

}  // namespace karvelon::test

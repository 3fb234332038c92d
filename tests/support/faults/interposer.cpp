// The system calls, defined anew. This file is both linked into the tests and built as a library to
// preload, and in either case comes before the C library and the sanitizers' own interceptors.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "support/faults/board.h"

namespace karvelon::test {

// Null while nothing is intercepted, and each call then goes straight to the real one. Constant
// initialization matters because calls can arrive before dynamic initializers have run.
constinit std::atomic<Call_Board*> Active_Board = nullptr;

// The mapping is shared, so processes that map the same descriptor advance the same counters.
Call_Board* Map_Board(int fd) {
  void* memory = ::mmap(nullptr, sizeof(Call_Board), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) std::abort();
  return static_cast<Call_Board*>(memory);
}

namespace {

using Rule = Call_Board::Rule;
constexpr auto RELAXED = std::memory_order_relaxed;

// Runs when the library is loaded, ahead of main. The variable holds the number of a descriptor
// that must still be open in this process.
[[gnu::constructor]] void Adopt_Inherited_Board() {
  if (const char* fd = std::getenv(BOARD_VARIABLE)) Active_Board = Map_Board(std::atoi(fd));
}

// The definition that this file hides.
template <class Function>
Function* Hidden(const char* name) {
  // RTLD_NEXT searches the objects after this one. Calling the function by its plain name would
  // come back here and recurse.
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

Path_Text Path_Of(int fd) {
  std::array<char, 32> link{};
  std::snprintf(link.data(), link.size(), "/proc/self/fd/%d", fd);
  Path_Text path{};
  // readlink writes no terminator, so the zeroed array and the byte held back supply it. A
  // descriptor that is not open gives an empty path.
  return ::readlink(link.data(), path.data(), path.size() - 1) < 0 ? Path_Text{} : path;
}

// Makes a name absolute by its text alone: in /tmp/t, "./main/np0" becomes "/tmp/t/main/np0".
// Links and ".." stay as they are, and a name too long for the array is cut.
Path_Text Path_Of(std::string_view name) {
  Path_Text path{};
  size_t length = 0;
  if (name.starts_with("./")) name.remove_prefix(2);
  if (!name.starts_with('/') && ::getcwd(path.data(), path.size() - 1) != nullptr) {
    length = std::strlen(path.data());
    path[length++] = '/';
  }
  name.copy(path.data() + length, path.size() - 1 - length);
  return path;
}

// Negative descriptors pass this test as well, so a close(-1) is neither counted nor failed.
bool Is_Console(int fd) { return fd <= STDERR_FILENO; }
bool Is_Console(std::string_view) { return false; }

// Enters a call in the trace, and gives the rule that strikes it, if one does.
const Rule* Report(Call call, auto file, u64 offset = 0, u64 size = 0,
                   Call_Board::Entry** entered = nullptr) {
  Call_Board* board = Active_Board.load(std::memory_order_acquire);
  if (board == nullptr || Is_Console(file)) return nullptr;
  // Looked up before the real call runs, because after a close /proc no longer has a link to read.
  const Path_Text path = Path_Of(file);

  const Rule* striking = nullptr;
  for (Rule& rule : std::span(board->rules).first(board->rule_count)) {
    // Every matching rule counts the call, even when another one strikes it. If several strike at
    // once, the last in the list wins.
    if (rule.call != call || !Ends_In_Components(path.data(), rule.file.data())) continue;
    // Threads that arrive together each draw a number of their own, so a rule with `nth` 3 that is
    // not lasting strikes one call only.
    const u32 nth = rule.matches.fetch_add(1, RELAXED) + 1;
    if (nth == rule.nth || (rule.lasting && nth > rule.nth)) striking = &rule;
  }

  // Once the entries are used up, calls are still numbered and struck, but they leave no entry and
  // `entered` stays as the caller set it.
  if (const u32 index = board->calls.fetch_add(1, RELAXED); index < board->entries.size()) {
    Call_Board::Entry& entry = board->entries[index];
    entry.call = call;
    entry.struck = striking != nullptr;
    entry.offset = offset;
    entry.size = size;
    entry.path = path;
    entry.journaled.store(Call_Board::NOT_JOURNALED, RELAXED);
    // Stored last and with release, so that a reader who acquires it as true also sees the fields
    // above.
    entry.complete.store(true, std::memory_order_release);
    if (entered != nullptr) *entered = &entry;
  }
  return striking;
}

int Fail_With(int error) {
  errno = error;
  return -1;
}

// A call that moves no bytes can only fail or be preceded by a signal.
int Plain_Call(Call call, auto file, auto real_call) {
  const Rule* rule = Report(call, file);
  if (rule == nullptr || rule->effect == Effect::Partial) return real_call();
  if (rule->effect == Effect::Signal || rule->effect == Effect::Tear) {
    ::raise(rule->signal);
    // Reached only if the signal was ignored or handled; the call then goes ahead as usual.
    return real_call();
  }
  // The descriptor is really released, so a failed close leaks nothing. The error is set
  // afterwards, over whatever the real call left in errno.
  if (call == Call::Close) real_call();
  return Fail_With(rule->error);
}

// The descriptor on which this thread's last transfer was cut short.
thread_local int Exhausted_Fd = -1;

// Keeps a copy of the bytes that a write moved, where the board asks for one.
void Journal(Call_Board::Entry* entry, const void* data, ssize_t moved) {
  Call_Board* board = Active_Board.load(RELAXED);
  if (entry == nullptr || board == nullptr || board->journal_fd < 0 || moved <= 0) return;
  // The hidden pwrite keeps the journal's own writes out of the trace.
  static auto* const real = Hidden<ssize_t(int, const void*, size_t, off_t)>("pwrite");
  // Reserves a stretch of the journal, so parallel writers do not overlap: 100 bytes at size 300
  // take 300 to 399, and the next writer starts at 400.
  const u64 at = board->journal_size.fetch_add(moved, RELAXED);
  if (real(board->journal_fd, data, moved, static_cast<off_t>(at)) != moved) return;
  entry->moved = moved;
  // Published after `moved`, so whoever acquires the offset also sees the length. After a short
  // journal write neither is set.
  entry->journaled.store(at, std::memory_order_release);
}

ssize_t Transfer(Call call, int fd, u64 offset, size_t size, auto move,
                 const void* written = nullptr) {
  const auto exhausted = [&] { return call == Call::Read ? 0 : Fail_With(ENOSPC); };
  // The exchange clears the mark whichever descriptor comes next, so only this thread's very next
  // transfer can meet it. That follow-up returns before Report, and so is neither traced nor
  // counted by a rule.
  if (std::exchange(Exhausted_Fd, -1) == fd) return exhausted();

  Call_Board::Entry* entry = nullptr;
  const Rule* rule = Report(call, fd, offset, size, &entry);
  const auto moved = [&](size_t n) {
    const ssize_t done = move(n);
    if (written != nullptr) Journal(entry, written, done);
    return done;
  };
  if (rule == nullptr) return moved(size);
  switch (rule->effect) {
    case Effect::Fail: return Fail_With(rule->error);
    // Rounded up, so that a request of one byte still moves it; a read of 0 would look like the
    // end of the file. Of 5 bytes, 3 are moved.
    case Effect::Partial: return moved((size + 1) / 2);
    case Effect::Cut_Short:
      // Half of a single byte is nothing, so the end or the full disk shows at once, with no mark
      // left for a later call.
      if (size < 2) return exhausted();
      Exhausted_Fd = fd;
      return moved(size / 2);
    // When the signal does not end the process, the whole transfer follows from the start.
    case Effect::Tear: moved(size / 2); [[fallthrough]];
    case Effect::Signal: ::raise(rule->signal);
  }
  return moved(size);
}

}  // namespace

// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name, readability-identifier-naming)
extern "C" {

int open(const char* path, int flags, ...) {
  static auto* const real = Hidden<int(const char*, int, ...)>("open");
  std::va_list rest;
  va_start(rest, flags);
  // Without O_CREAT no mode is fetched, since reading an argument that the caller did not pass is
  // undefined.
  const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  return Plain_Call(Call::Open, path, [&] { return real(path, flags, mode); });
}

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
  static auto* const real = Hidden<ssize_t(int, void*, size_t, off_t)>("pread");
  return Transfer(Call::Read, fd, offset, size,
                  [&](size_t n) { return real(fd, data, n, offset); });
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static auto* const real = Hidden<ssize_t(int, const void*, size_t, off_t)>("pwrite");
  return Transfer(
      Call::Write, fd, offset, size, [&](size_t n) { return real(fd, data, n, offset); }, data);
}

ssize_t write(int fd, const void* data, size_t size) {
  static auto* const real = Hidden<ssize_t(int, const void*, size_t)>("write");
  // The data is not handed on for journaling, so an append appears in the trace with its size but
  // without its bytes, and with offset 0.
  return Transfer(Call::Append, fd, 0, size, [&](size_t n) { return real(fd, data, n); });
}

// No test outlives a power cut, and waiting for the disk would be most of a sweep's time.
int fsync(int fd) {
  static auto* const real = Hidden<int(int)>("fsync");
  // The call is still reported, so faults can strike it and the trace shows where each sync fell.
  return Plain_Call(Call::Sync, fd, [&] { return Active_Board.load(RELAXED) ? 0 : real(fd); });
}

int sync_file_range(int fd, off64_t offset, off64_t size, unsigned flags) {
  static auto* const real = Hidden<int(int, off64_t, off64_t, unsigned)>("sync_file_range");
  // Not reported at all: it takes no place in the trace and no fault can strike it.
  return Active_Board.load(RELAXED) ? 0 : real(fd, offset, size, flags);
}

int close(int fd) {
  static auto* const real = Hidden<int(int)>("close");
  return Plain_Call(Call::Close, fd, [&] { return real(fd); });
}

int fstat(int fd, struct stat* info) noexcept {
  static auto* const real = Hidden<int(int, struct stat*)>("fstat");
  return Plain_Call(Call::Stat, fd, [&] { return real(fd, info); });
}

int rename(const char* from, const char* to) noexcept {
  static auto* const real = Hidden<int(const char*, const char*)>("rename");
  return Plain_Call(Call::Rename, from, [&] { return real(from, to); });
}

int unlink(const char* path) noexcept {
  static auto* const real = Hidden<int(const char*)>("unlink");
  return Plain_Call(Call::Remove, path, [&] { return real(path); });
}

}  // extern "C"
// NOLINTEND(readability-inconsistent-declaration-parameter-name, readability-identifier-naming)

}  // namespace karvelon::test

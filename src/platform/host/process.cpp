#include "platform/host/process.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "platform/host/host_code.h"

namespace karvelon {
namespace {

struct Class_Niceness {
  Priority_Class priority;
  int niceness;
};

// From the most urgent class down; the last has the highest niceness there is.
constexpr std::array<Class_Niceness, 4> PRIORITY_CLASSES{{{Priority_Class::Time_Critical, -10},
                                                          {Priority_Class::Server, -5},
                                                          {Priority_Class::Regular, 0},
                                                          {Priority_Class::Idle, 19}}};

std::atomic<void (*)()> Exit_Routine = nullptr;
static_assert(decltype(Exit_Routine)::is_always_lock_free, "a signal handler reads it");

void Run_Exit_Routine() {
  if (const auto routine = Exit_Routine.load()) routine();
}

}  // namespace

PID_INFO Get_Pid_Info() {
  return {.process = static_cast<u32>(::getpid()),
          .parent = static_cast<u32>(::getppid()),
          .thread = static_cast<u32>(::gettid())};
}

std::optional<std::string> Environment_Value(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return value;
}

std::string Environment_Strings() {
  std::string strings;
  for (char** entry = ::environ; entry != nullptr && *entry != nullptr; ++entry) {
    strings.append(*entry).push_back('\0');
  }
  return strings + '\0';
}

void Raise_File_Limit(u32 count) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= count) return;
  limit.rlim_cur = std::min<rlim_t>(count, limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

void Prefer_Huge_Pages(size_t bytes) {
  // Large blocks are to come from the heap as well, which is to keep the stretch marked here.
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * bytes));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
  try {
    const auto stretch = std::make_unique_for_overwrite<u8[]>(bytes);
    const size_t page = ::getpagesize();
    void* start = stretch.get();
    if (std::align(page, page, start, bytes)) ::madvise(start, bytes - bytes % page, MADV_HUGEPAGE);
  } catch (const std::bad_alloc&) {
    // The allocations that matter will report it.
  }
}

u16 Get_Thread_Priority() {
  const int niceness = ::getpriority(PRIO_PROCESS, ::gettid());
  const auto* entry =
      std::ranges::lower_bound(PRIORITY_CLASSES, niceness, {}, &Class_Niceness::niceness);
  return static_cast<u8>(entry->priority) << 8 | (entry->niceness - niceness);
}

int Set_Thread_Priority(Priority_Class priority) {
  const auto* entry = std::ranges::find(PRIORITY_CLASSES, priority, &Class_Niceness::priority);
  if (entry == PRIORITY_CLASSES.end()) return HOST_INVALID;
  return ::setpriority(PRIO_PROCESS, ::gettid(), entry->niceness) == 0 ? 0 : Last_Host_Code();
}

void Set_Exit_Routine(void (*routine)()) {
  if (Exit_Routine.exchange(routine) == nullptr) std::atexit(Run_Exit_Routine);
}

void End_Process(int exit_code) {
  Run_Exit_Routine();
  ::_exit(exit_code);
}

bool Set_Signal_Handler(Signal signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigfillset(&action.sa_mask);
  return ::sigaction(signal == Signal::Ctrl_C ? SIGINT : SIGTERM, &action, nullptr) == 0;
}

void Ignore_Write_Signals() {
  for (const int signal : {SIGPIPE, SIGXFSZ}) std::signal(signal, SIG_IGN);
}

}  // namespace karvelon

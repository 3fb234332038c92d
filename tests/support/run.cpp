/*
 * Forks, ties the child's console to memory files and executes the program there, while the parent
 * waits and then collects output, trace and status. The fault plan and both files are made before
 * the fork, so that the two processes share them. Output is read only after the wait, when the
 * program has ended.
 */
#include "support/run.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <system_error>

#include "support/faults/board.h"
#include "support/files.h"

namespace karvelon::test {
namespace {

constexpr unsigned SECONDS_ALLOWED = 120;
// The status that a shell gives for a command it cannot find.
constexpr int NOT_STARTED = 127;

// Unlike a pipe it never fills, so nobody has to read while the program runs.
class Memory_File {
 public:
  // The text goes in through the path, which opens the file separately, so this descriptor still
  // stands at the start when the program reads it. The close-on-exec flag does not pass to the
  // copies that Become makes.
  explicit Memory_File(std::string_view text = {}) : fd_(::memfd_create("console", MFD_CLOEXEC)) {
    Put_File(Path(), text);
  }
  // A copy would close the same descriptor a second time.
  Memory_File(const Memory_File&) = delete;
  Memory_File& operator=(const Memory_File&) = delete;
  ~Memory_File() { ::close(fd_); }

  void Become(int fd) const { ::dup2(fd_, fd); }
  fs::path Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

void Set_Environment(const Run_Options& options, const Fault_Plan& plan) {
  const std::string stop = "halt_on_error=1:exitcode=" + std::to_string(SANITIZER_STATUS);
  ::setenv("ASAN_OPTIONS", (stop + ":verify_asan_link_order=0").c_str(), 1);
  ::setenv("UBSAN_OPTIONS", stop.c_str(), 1);
  ::setenv("TSAN_OPTIONS", (stop + ":atexit_sleep_ms=0").c_str(), 1);
  if (options.trace || !options.faults.empty()) {
    ::setenv("LD_PRELOAD", KARVELON_INTERPOSER, 1);
    ::setenv(BOARD_VARIABLE, std::to_string(plan.Descriptor()).c_str(), 1);
  }
  // Set last, so a test can override even the sanitizer options. All of this happens in the child
  // and leaves the test's own environment alone.
  for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
}

// The strings are taken by value because argv needs writable ones. The alarm survives execv and so
// limits the program itself. Only a failed execv reaches _exit, which skips the destructors and
// buffers inherited from the test.
[[noreturn]] void Execute(std::string program, std::vector<std::string> args) {
  std::vector<char*> argv{program.data()};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // A shell has its background jobs ignore Ctrl-C, and the program would inherit that.
  std::signal(SIGINT, SIG_DFL);
  ::alarm(SECONDS_ALLOWED);
  ::execv(program.c_str(), argv.data());
  ::_exit(NOT_STARTED);
}

}  // namespace

Run_Result Run_Program(const std::string& program, const Run_Options& options) {
  const Fault_Plan plan(options.faults);
  const Memory_File input(options.input);
  const Memory_File output;

  const pid_t child = ::fork();
  if (child < 0) throw std::system_error(errno, std::generic_category());
  if (child == 0) {
    input.Become(STDIN_FILENO);
    output.Become(STDOUT_FILENO);
    // Both streams share one file position, so their writes follow each other instead of
    // overlapping.
    output.Become(STDERR_FILENO);
    Set_Environment(options, plan);
    Execute(program, options.args);
  }

  int status = 0;
  ::waitpid(child, &status, 0);
  // An exit with 1 gives 1; an end by SIGALRM, signal 14, gives 142.
  return {.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
          .output = File_Text(output.Path()),
          .trace = plan.Trace(),
          .struck = plan.Struck()};
}

std::pair<size_t, size_t> Deleted_And_Examined(const std::string& output) {
  // The last "Total=" counts, and 6 is its length: "Total=12/300" gives 12 and 300. Numbers that
  // cannot be read stay 0.
  const size_t total = output.rfind("Total=");
  if (total == std::string::npos) return {0, 0};
  std::istringstream counts(output.substr(total + 6));
  size_t deleted = 0;
  size_t examined = 0;
  char slash = 0;
  counts >> deleted >> slash >> examined;
  return {deleted, examined};
}

}  // namespace karvelon::test

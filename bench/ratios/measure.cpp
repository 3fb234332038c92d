/*
 * Times work on a steady clock, boils repeated times down to medians, and runs other programs with
 * their output caught in a file. Side_By_Side calls two trials in turn and hands each side's times
 * to Median. Peak_Mib and Settle_Disk both go through Run, which throws unless the program exits
 * with the expected status. The console and peak files have fixed names in the current directory,
 * so each run overwrites the last one's.
 */
#include "ratios/measure.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "support/files.h"

namespace karvelon::bench {
namespace {

constexpr const char* CONSOLE_FILE = "console.txt";
constexpr const char* PEAK_FILE = "peak.txt";

}  // namespace

double Seconds_For(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Needs at least one value. Of five sorted values both indices are 2, the middle one; of four they
// are 1 and 2, whose mean is taken.
double Median(std::vector<double> values) {
  std::ranges::sort(values);
  return (values[(values.size() - 1) / 2] + values[values.size() / 2]) / 2;
}

Medians Side_By_Side(int rounds, const Trial& ours, const Trial& theirs) {
  std::vector<double> our_times;
  std::vector<double> their_times;
  for (int round = 0; round < rounds; ++round) {
    our_times.push_back(ours());
    their_times.push_back(theirs());
  }
  return {Median(our_times), Median(their_times)};
}

void Run(std::vector<std::string> command, int expected_status) {
  // The pointers lead into the strings of `command`, which outlive the child's start, and the list
  // must end with a null.
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t console;
  ::posix_spawn_file_actions_init(&console);
  ::posix_spawn_file_actions_addopen(&console, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&console, STDOUT_FILENO, CONSOLE_FILE,
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
  pid_t child = 0;
  // If the program cannot be started this stays -1, which does not count as a normal exit, so the
  // check below throws for that too.
  int status = -1;
  if (::posix_spawnp(&child, argv[0], &console, nullptr, argv.data(), ::environ) == 0) {
    ::waitpid(child, &status, 0);
  }
  ::posix_spawn_file_actions_destroy(&console);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_status) {
    throw std::runtime_error(command[0] + " failed:\n" + test::File_Text(CONSOLE_FILE));
  }
}

// A child's peak starts at that of its parent, so the parent has to be a small program.
double Peak_Mib(std::vector<std::string> command, int expected_status) {
  // With --quiet, a command that ends with a status other than 0 adds no line of its own to the
  // peak file, which then holds just the number. It is in KiB: 65536 gives 64 MiB.
  command.insert(command.begin(), {GNU_TIME, "--quiet", "--format=%M", "--output", PEAK_FILE});
  Run(std::move(command), expected_status);
  return std::stod(test::File_Text(PEAK_FILE)) / 1024;
}

void Settle_Disk() { Run({"sync", "--file-system", "."}); }

}  // namespace karvelon::bench

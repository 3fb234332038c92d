#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace karvelon::test {
namespace fs = std::filesystem;

namespace {

// Room for several sandboxes of the largest test side by side, so that a small memory file system,
// as a container may have, is left alone.
constexpr unsigned long long MEMORY_ROOM = 1ULL << 30;

// Not under TMPDIR: the name of a database directory has at most 66 characters.
std::string Name_Pattern(Sandbox_Place place) {
  struct statvfs memory {};
  if (place == Sandbox_Place::Memory && ::statvfs("/dev/shm", &memory) == 0 &&
      static_cast<unsigned long long>(memory.f_bavail) * memory.f_frsize >= MEMORY_ROOM) {
    return "/dev/shm/kvXXXXXX";
  }
  return "/tmp/kvXXXXXX";
}

}  // namespace

Sandbox::Sandbox(Sandbox_Place place) : former_dir_(fs::current_path()) {
  std::string name = Name_Pattern(place);
  if (::mkdtemp(name.data()) == nullptr) throw std::system_error(errno, std::generic_category());
  dir_ = name;
  fs::create_directory(dir_ / "shm");
  fs::create_directory(dir_ / "drives");
  fs::current_path(dir_);
  ::setenv("KARVELON", dir_.c_str(), 1);
  ::setenv("KARVELON_SHAREMEM", (dir_ / "shm").c_str(), 1);
  ::setenv("KARVELON_DRIVES", (dir_ / "drives").c_str(), 1);
  for (const char* key : {"NPDIR", "BACKUP", "COMPOPTIONS"}) ::unsetenv(key);
}

Sandbox::~Sandbox() {
  std::error_code ignored;
  fs::current_path(former_dir_, ignored);
  fs::remove_all(dir_, ignored);
}

int Exit_Status_Of(const std::function<void()>& body) {
  constexpr int EXPECTATION_FAILED = 99;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::system_error(errno, std::generic_category());
  if (child == 0) {
    // An exception must not unwind into the parent's frames, and remove its sandbox.
    EXPECT_NO_THROW(body());
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? EXPECTATION_FAILED : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void In_Own_Process(const std::function<void()>& body) { EXPECT_EQ(Exit_Status_Of(body), 0); }

}  // namespace karvelon::test

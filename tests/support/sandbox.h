// Where a test runs, and how it runs code that may be run only once per process.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace karvelon::test {

// Where a sandbox lies. A test that writes and syncs a great deal may ask for memory, so that it
// does not wait on a disk that other work keeps busy; it gets the disk where memory has no room.
enum class Sandbox_Place : unsigned char { Disk, Memory };

// A fresh directory with a short name, which is the current and the home directory for as long as
// the object lives. Its subdirectories "shm" and "drives" hold the shared memory and the drives.
class Sandbox {
 public:
  explicit Sandbox(Sandbox_Place place = Sandbox_Place::Disk);
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  ~Sandbox();

  const std::filesystem::path& Dir() const { return dir_; }
  std::string operator/(const std::string& name) const { return dir_ / name; }

 private:
  std::filesystem::path former_dir_;
  std::filesystem::path dir_;
};

// Runs `body` in a child process and gives its exit status, or 128 plus the signal that ended it.
// When the body returns the status is 0, unless an expectation failed in it.
int Exit_Status_Of(const std::function<void()>& body);

// Like Exit_Status_Of, but fails the test unless the body returned with its expectations met. The
// library opens its database once per process, so each opening in a test is one of these.
void In_Own_Process(const std::function<void()>& body);

}  // namespace karvelon::test

// Mutexes and events. Neither needs creating or destroying, so a global one is usable from the
// first instruction of the process to the last.
#pragma once

#include <atomic>
#include <mutex>

namespace karvelon {

using Mutex = std::recursive_mutex;
using Lock = std::scoped_lock<Mutex>;

// A manual-reset event: once posted it lets every waiter through until it is reset.
class Event {
 public:
  Event() = default;
  constexpr explicit Event(bool posted) : posted_(posted ? 1 : 0) {}

  void Post();
  void Reset() { posted_.store(0); }
  bool Is_Posted() const { return posted_.load() != 0; }
  void Wait() const;

 private:
  std::atomic<int> posted_ = 0;  // an int is what the kernel can wait on directly
};

}  // namespace karvelon

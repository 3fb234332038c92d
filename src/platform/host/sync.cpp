#include "platform/host/sync.h"

#include <chrono>
#include <thread>

namespace karvelon {
namespace {

// Every long story is handed to the text job. Parking and waking a thread costs as much as
// storing the story, so a waiter stays awake for about as long as a long story takes.
constexpr std::chrono::microseconds SPIN_TIME{200};
constexpr int POLLS_PER_YIELD = 256;

}  // namespace

void Event::Post() {
  posted_.store(1);
  posted_.notify_all();
}

void Event::Wait() const {
  using Clock = std::chrono::steady_clock;
  for (const auto end = Clock::now() + SPIN_TIME; Clock::now() < end;) {
    for (int poll = 0; poll < POLLS_PER_YIELD; ++poll) {
      if (Is_Posted()) return;
    }
    std::this_thread::yield();  // the poster may be waiting for this very processor
  }
  posted_.wait(0);
}

}  // namespace karvelon

/*
 * Runs each piece of work in a detached thread and counts those under way, so that
 * Wait_For_Workers can block until none is left.
 */
#include "search/objects/workers.h"

#include <atomic>
#include <exception>
#include <thread>

namespace karvelon {
namespace {

constexpr int START_ATTEMPTS = 20;

std::atomic<int> Live_Workers = 0;

void Count_Out() {
  if (--Live_Workers == 0) Live_Workers.notify_all();
}

}  // namespace

void Start_Worker(const std::function<void()>& work) {
  // Counted before the thread exists. A worker that starts another thus raises the count before
  // its own end lowers it, and a waiter never sees 0 in between.
  ++Live_Workers;
  for (int attempt = 0; attempt < START_ATTEMPTS; ++attempt) {
    try {
      std::thread([work] {
        work();
        Count_Out();
      }).detach();
      return;
    } catch (const std::exception&) {
      std::this_thread::yield();
    }
  }
  Count_Out();
}

void Wait_For_Workers() {
  while (const int live = Live_Workers) Live_Workers.wait(live);
}

}  // namespace karvelon

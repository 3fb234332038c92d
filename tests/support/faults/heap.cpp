/*
 * Replaces the global allocation operators with ones that number each request and refuse the one
 * whose number has been chosen. All forms of new end in the nothrow one, so counting and failing
 * happen there alone. A Failing_Allocation arms the shared Fail_At, and its destructor disarms it,
 * so two that live at once would overwrite each other.
 */
#include "support/faults/heap.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Relaxed: the counters must not order the threads, and so hide a race from the sanitizer.
std::atomic<long> Count = 0;
std::atomic<long> Fail_At = 0;  // none when 0
std::atomic<bool> Was_Struck = false;

}  // namespace

[[gnu::noinline]] void* operator new(size_t size, const std::nothrow_t& /*unused*/) noexcept {
  const long count = Count.fetch_add(1, std::memory_order_relaxed) + 1;
  // Counts start at 1, so a Fail_At of 0 matches no request.
  if (count == Fail_At.load(std::memory_order_relaxed)) {
    Was_Struck.store(true, std::memory_order_relaxed);
    return nullptr;
  }
  return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void* operator new(size_t size) {
  void* const block = operator new(size, std::nothrow);
  return block != nullptr ? block : throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, size_t /*size*/) noexcept { std::free(block); }

// The array forms as well: a sanitizer's own would serve them, neither counting nor failing.
[[gnu::noinline]] void* operator new[](size_t size, const std::nothrow_t& /*unused*/) noexcept {
  return operator new(size, std::nothrow);
}
[[gnu::noinline]] void* operator new[](size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete[](void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, size_t /*size*/) noexcept {
  std::free(block);
}

namespace karvelon::test {

long Allocations() { return Count.load(std::memory_order_relaxed); }

Failing_Allocation::Failing_Allocation(long nth) {
  Was_Struck.store(false, std::memory_order_relaxed);
  // With 40 allocations so far and `nth` 1, this arms number 41, the very next one.
  Fail_At.store(Allocations() + nth, std::memory_order_relaxed);
}

Failing_Allocation::~Failing_Allocation() { Fail_At.store(0, std::memory_order_relaxed); }

bool Failing_Allocation::Struck() const { return Was_Struck.load(std::memory_order_relaxed); }

Allocation_Sweep Fail_Each_Allocation(const std::function<int()>& call) {
  Allocation_Sweep sweep{};
  for (long nth = 1;; ++nth) {
    bool struck = false;
    int rc = 0;
    {
      // The scope ends before the result is stored, since push_back allocates too and could
      // otherwise be the one that fails. If `call` allocates three times, runs 1 to 3 are struck
      // and the fourth ends the sweep.
      const Failing_Allocation heap(nth);
      rc = call();
      struck = heap.Struck();
    }
    if (!struck) {
      sweep.unfailed = rc;
      return sweep;
    }
    sweep.failed.push_back(rc);
  }
}

}  // namespace karvelon::test

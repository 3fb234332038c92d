// Counting and failing the allocations of this process. A test program gets it by linking
// heap_faults, which brings an operator new of its own; the library knows nothing about it.
#pragma once

#include <functional>
#include <vector>

namespace karvelon::test {

// Allocations so far, in all threads.
long Allocations();

// While it lives, the n-th allocation from now, in any thread, fails as when memory runs out.
class Failing_Allocation {
 public:
  explicit Failing_Allocation(long nth);
  Failing_Allocation(const Failing_Allocation&) = delete;
  Failing_Allocation& operator=(const Failing_Allocation&) = delete;
  ~Failing_Allocation();

  // Whether that allocation was asked for.
  bool Struck() const;
};

struct Allocation_Sweep {
  std::vector<int> failed;  // the result of each run in which an allocation failed, in turn
  int unfailed;             // that of the run which met no failure
};

// Runs `call` with its first allocation failing, then with its second, and so on, until a run
// allocates no more than the ones before it failed. `call` must allocate the same each time.
Allocation_Sweep Fail_Each_Allocation(const std::function<int()>& call);

}  // namespace karvelon::test

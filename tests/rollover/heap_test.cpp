// Failing the allocations of a roll-over's writes. These tests make up a program of their own,
// whose operator new is replaced.
#include "support/faults/heap.h"

#include <gmock/gmock.h>

#include "rollover/at_rest.h"
#include "storage/status.h"
#include "storage/tables/glob_dict.h"
#include "support/sandbox.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

using testing::Each;

// The dictionary takes only the path of the Backup's file, before that file's mutex is held.
TEST(Dictionary, ThatMeetsALackOfMemoryGivesItsCodeAndHoldsNothing) {
  const Sandbox sandbox;
  const Installation site(sandbox.Dir(), {.packs = 3});
  In_Own_Process([] {
    Open_Database(Opening::Service);
    Store_Stories(Generate_Stories(10));
    std::array<int, 64> reasons{};  // nothing of the test's own may be allocated in the sweep
    size_t failures = 0;
    const Allocation_Sweep sweep = Fail_Each_Allocation([&] {
      db_errno = DB_OK;
      const int rc = Write_Glob_Dict();
      if (rc != DB_OK && failures < reasons.size()) reasons[failures++] = db_errno;
      return rc;
    });
    EXPECT_FALSE(sweep.failed.empty());
    EXPECT_THAT(sweep.failed, Each(DB_FAILED));
    EXPECT_THAT(std::span(reasons).first(failures), Each(DB_NO_MEMORY));
    EXPECT_EQ(sweep.unfailed, DB_OK);
    Expect_All_At_Rest();  // a mutex left held by one run stays held
  });
}

}  // namespace
}  // namespace karvelon::test

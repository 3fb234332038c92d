// Counting allocations and failing them. These tests make up a program of their own, whose
// operator new is replaced.
#include <gmock/gmock.h>

#include "filled_ring.h"
#include "open/load_cur.h"
#include "storage/tables/cur_area.h"
#include "support/faults/heap.h"

namespace karvelon::test {
namespace {

using ::testing::Each;
using ::testing::IsEmpty;
using ::testing::Not;

// The current pack is loaded once the memory is allocated, but its checks and its rebuilt table
// need some more.
TEST_F(Open, ReportsALackOfMemoryWhileLoadingTheCurrentPack) {
  In_Own_Process([] {
    ASSERT_EQ(Db_Open(true), 0);
    const Allocation_Sweep load = Fail_Each_Allocation([] {
      db_errno = DB_OK;
      return Load_Cur_Mem() == DB_OK ? DB_OK : db_errno;
    });
    EXPECT_THAT(load.failed, Not(IsEmpty()));
    EXPECT_THAT(load.failed, Each(DB_NO_MEMORY));
    EXPECT_EQ(load.unfailed, DB_OK);
    EXPECT_EQ(CURPACK.cur_hdr->stor, 50);
  });
}

}  // namespace
}  // namespace karvelon::test

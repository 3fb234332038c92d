// What most tests of opening begin with: a ring of four, with packs 0 and 1 closed and pack 2
// current, and 50 stories in each.
#pragma once

#include <gtest/gtest.h>

#include "open/db_open.h"
#include "storage/status.h"
#include "support/sandbox.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::test {

class Open : public ::testing::Test {
 protected:
  Open() { Fill(site, stories); }

  static void Expect_Open(int error, bool no_server = true) {
    In_Own_Process([=] { EXPECT_EQ(Db_Open(no_server) == 0 ? 0 : db_errno, error); });
  }

  const Sandbox box;
  const Installation site{box.Dir()};
  const std::vector<Story> stories = Generate_Stories(150, {.per_pack = 50});
};

}  // namespace karvelon::test

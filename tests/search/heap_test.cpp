// Counting allocations and failing them. These tests make up a program of their own, whose
// operator new is replaced.
#include <gmock/gmock.h>

#include "search/evaluate/eval_query.h"
#include "search/search_site.h"
#include "support/faults/heap.h"

namespace karvelon::test {
namespace {

using testing::Each;
using testing::IsEmpty;
using testing::Not;

// Wherever its memory runs out, a search finds nothing, as after a failed read.
TEST(Search, ThatMeetsALackOfMemoryFindsNothing) {
  Search_Site().Open([] {
    const std::vector<Story> stories{
        {.headline = "GOLD PRICE ZORK", .tickers = "IBM", .subjects = "OIL"},
        {.headline = "BLIP QUUX"},
        {.headline = "PRICE OF GOLD", .tickers = "IBM", .subjects = "OIL"}};
    Store_Stories(stories);
    Roll_Over();
    Store_Stories(stories);
    for (const char* text :
         {R"(KEY=(price zork "of gold"))", "SYM=(IBM)", "SUBJ=(OIL)", "SUBJ=(NC=001)"}) {
      const QUERY query = Compiled(text);
      const Allocation_Sweep search = Fail_Each_Allocation([&] {
        STORY_BMS found = Bms_Range(0, MAX_STORIES - 1);
        return int{Eval_Query(0, query, found)};
      });
      EXPECT_THAT(search.failed, Not(IsEmpty())) << text;
      EXPECT_THAT(search.failed, Each(0)) << text;
      EXPECT_EQ(search.unfailed, 2) << text;
    }
  });
}

}  // namespace
}  // namespace karvelon::test

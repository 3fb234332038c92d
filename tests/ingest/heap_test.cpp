// Counting allocations and failing them. These tests make up a program of their own, whose
// operator new is replaced.
#include "support/faults/heap.h"
#include "ingest/links/linking.h"
#include "ingest/links/merged_takes.h"
#include "ingest/process_story.h"
#include "open_site.h"
#include "storage/status.h"
#include "support/stories/generator.h"

namespace karvelon::test {
namespace {

using testing::AnyOf;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using Links = Open_Site;
using Storing = Open_Site;

TEST_F(Storing, AllocatesNothing) {
  While_Open([] {
    Seq_Lines_On = Intckr_On = true;
    const STORY_BMS bitmap{};
    for (u16 number = 0; const Story& story : Generate_Stories(120, {.takes = 10, .links = 20})) {
      Story_Input input = Input_For(story);
      // continues is the distance back to the previous take: story 5 with a distance of 1 follows
      // story 4. With a distance of 0 the id is not used.
      const STORY_ID prev_take{0, static_cast<u16>(number++ - story.continues)};
      // Counted only after the input has been built, so that just Process_Story lies between the
      // two readings.
      const long before = Allocations();
      const int rc = Process_Story(input.buffer, input.hdr,
                                   story.continues != 0 ? prev_take : NO_STORY, &bitmap);
      ASSERT_EQ(Allocations(), before) << story.headline;
      ASSERT_GE(rc, 0);
    }
  });
}

TEST_F(Links, ThatMeetALackOfMemoryGiveItsCode) {
  While_Open([] {
    Story take{.link_key = "K", .link_bitmap = STORY_BMS{1}, .emlnm = {"0123456789", "", "abcde"}};
    EXPECT_EQ(Offer(take), 0);
    take.continued = true;
    EXPECT_EQ(Offer(take), 1);
    take.continued = false;
    EXPECT_EQ(Offer(take), 1);
    // Selects the link that the merge below works on.
    ASSERT_TRUE(Find_Closed_Link(NINE_O_CLOCK));

    const Allocation_Sweep read = Fail_Each_Allocation([] {
      // Declared inside the body, so each run starts without memory kept from the run before. The
      // same holds for the merged link below.
      Stored_Story story;
      return Read_Story({0, 1}, story);
    });
    // One entry for each allocation that was made to fail: reading a story makes exactly one.
    EXPECT_THAT(read.failed, ElementsAre(DB_NO_MEMORY));
    EXPECT_EQ(read.unfailed, 1);

    // A take that cannot be read gives the reader's code.
    const Allocation_Sweep merge = Fail_Each_Allocation([] {
      Merged_Link merged;
      return Merge_Link_Takes(merged);
    });
    EXPECT_THAT(merge.failed, Each(AnyOf(DB_FAILED, DB_NO_MEMORY)));
    EXPECT_THAT(merge.failed, Contains(DB_FAILED));
    EXPECT_THAT(merge.failed, Contains(DB_NO_MEMORY));
    // With all memory granted, the merge returns the number of takes in the link, which are
    // stories 1 and 2.
    EXPECT_EQ(merge.unfailed, 2);
  });
}

}  // namespace
}  // namespace karvelon::test

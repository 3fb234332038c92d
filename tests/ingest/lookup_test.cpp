/*
 * Checks how stories are found again: by name, by minute or date, through their takes and links,
 * and by stepping back through the ring of packs. Most tests store a small known set, look it up,
 * and then damage or close something and look again. Read_Related_Story and the step functions
 * change the id they are given, so the tests compare where the id ends up as well as what was
 * read.
 */
#include <map>

#include "ingest/lookup/name_lookup.h"
#include "ingest/lookup/navigation.h"
#include "ingest/lookup/story_readers.h"
#include "ingest/lookup/time_lookup.h"
#include "ingest/records/story_records.h"
#include "open_site.h"
#include "storage/tables/perm_area.h"
#include "support/faults/faults.h"
#include "support/stories/generator.h"

namespace karvelon::test {
namespace {

using Lookup = Open_Site;
using Ends = std::pair<STORY_ID, STORY_ID>;

Ends Ends_Of_Minute(DB_TIME time) {
  Story_Range range{};
  EXPECT_EQ(Locate_Minute(time.Date(), time.Minute_Of_Day(), range), 1);
  // Both ends belong to the range.
  return {range.first, range.last};
}

TEST_F(Lookup, FindsEveryStoryByNameAndMinuteBeforeAndAfterItsPackCloses) {
  auto stories = Generate_Stories(180, {.per_pack = 70, .sentences = 1});
  for (size_t i = 0; i < stories.size(); ++i) {
    // Three stories share each minute, and only even minutes are used. With 70 stories to a pack,
    // stories 69 to 71 share a minute across packs 0 and 1, and 138 to 140 across packs 1 and 2.
    stories[i].time = March(1 + i / 48, 9, i % 48 / 3 * 2);  // minutes straddle the packs' ends
    stories[i].date = 19960228 - i % 5;
  }
  While_Open([&] {
    const auto ids = Store_Stories(stories);
    const auto expect_all_found = [&] {
      for (size_t i = 0; const Story& story : stories) {
        EXPECT_EQ(Find_Story_By_Name(ids[i].pack, story.date, story.feed, story.seq),
                  +ids[i].story);
        EXPECT_EQ(Find_Story_By_Name(ids[i].pack, story.date - 1, story.feed, story.seq), NONE);
        // i / 3 * 3 is the first story of the group of three: for story 70 the range must run from
        // 69 to 71.
        EXPECT_EQ(Ends_Of_Minute(story.time), Ends(ids[i / 3 * 3], ids[i / 3 * 3 + 2]));
        ++i;
      }
    };
    expect_all_found();
    // A save, and a roll-over until it closes the gate, leave lookups running beside this mark.
    Pack_Hdrs[ids.back().pack].state = PACK_BEING_SAVED;
    expect_all_found();
    Roll_Over();
    expect_all_found();

    // Nothing was stored at 9:01, so the answer is the neighbours on either side, the last story
    // of 9:00 and the first of 9:02. Before the first story or after the last one, both ends are
    // that story.
    EXPECT_EQ(Ends_Of_Minute(March(1, 9, 1)), Ends(ids[2], ids[3]));
    EXPECT_EQ(Ends_Of_Minute(March(1, 8)), Ends(ids.front(), ids.front()));
    EXPECT_EQ(Ends_Of_Minute(March(9)), Ends(ids.back(), ids.back()));
    EXPECT_EQ(Nth_Previous_Date(19960304, 1), 19960303);
    EXPECT_EQ(Nth_Previous_Date(19960304, 3), 19960301);
    EXPECT_EQ(Nth_Previous_Date(19960304, 4), 0);
    // The later pack counts for a day that spans two: March 3 covers stories 96 to 143 and so ends
    // in pack 2. A day before all stories falls back to the oldest pack.
    for (const auto& [days, pack] : std::map<u16, u16>{{0, 3}, {1, 2}, {2, 1}, {3, 0}, {9, 0}}) {
      EXPECT_EQ(Nth_Previous_Date_Pack(19960304, days), pack);
    }
  });
}

TEST_F(Lookup, DoesNotTakeDamageForAFind) {
  While_Open([] {
    Store_Story({});
    Roll_Over();
    Story_Range range{};
    // The minutes of a day end at MINUTES_PER_DAY - 1, so this one finds nothing and is not an
    // error.
    EXPECT_EQ(Locate_Minute(19960301, MINUTES_PER_DAY, range), 0);
    const Interception disk({{.call = Call::Read, .file = "time.idx"}});
    EXPECT_EQ(Locate_Minute(19960301, 0, range), DB_READ_FAILED);

    EXPECT_EQ(Find_Story_By_Name(0, 19960301, PLAIN_FEED, 0), 0);
    // Points the date's entry far beyond the names that exist; the same search that has just
    // succeeded must now give up.
    Pack_Hdrs[0].datetab[0].last_name = 60000;
    EXPECT_EQ(Find_Story_By_Name(0, 19960301, PLAIN_FEED, 0), NONE);
  });
}

// A link of A, B and C, of which B has three takes, and a story that belongs to nothing.
constexpr STORY_ID A{0, 0}, B1{0, 1}, B2{0, 2}, B3{1, 0}, LONE{1, 1}, C{1, 2};

void Store_Family(bool link_stays_open) {
  Store_Stories(std::vector<Story>{
      {.headline = "A", .link_key = "K", .continued = true},
      {.headline = "B1", .link_key = "K", .continued = true},
      {.headline = "B2", .continues = 1},
      {.headline = "B3", .continues = 1, .starts_pack = true},
      {.headline = "LONE"},
      {.headline = "C", .link_key = "K", .continued = link_stays_open},
  });
}

// Where the id ends up, and the headline of what is read; or else the result.
using Arrival = std::pair<STORY_ID, std::string>;

Arrival Follow(STORY_ID id, Relation relation) {
  STORY_RECORD record;
  Stored_Story story;
  const int rc = Read_Related_Story(id, relation, record, story);
  // On failure the id is returned too, so the table below also shows that it was left where it
  // started.
  if (rc <= 0) return {id, std::to_string(rc)};
  const std::string headline(Headline_Text(record.headline));
  EXPECT_EQ(Expanded(story), headline + "\r\n\r\n");
  // Further takes of B answer with the references of the link as well, although only B1 was
  // entered in it.
  EXPECT_EQ(record.link_refs.first, id == LONE ? NO_STORY : A);
  return {id, headline};
}

TEST_F(Lookup, WalksTakesAndLinksBothWaysAcrossARollOver) {
  using enum Relation;
  // A move along the link ends on a first take but reads its newest text: from A the id goes to B1
  // while the headline is that of B3. "0" means that there is nothing further, "-18" that the
  // relation or the story does not exist.
  const std::vector<std::tuple<STORY_ID, Relation, Arrival>> moves{
      {B1, Newest_Text, {B3, "B3"}},
      {LONE, Newest_Text, {LONE, "LONE"}},
      {B2, Next_Take, {B3, "B3"}},
      {B3, Next_Take, {B3, "0"}},
      {B3, Prev_Take, {B2, "B2"}},
      {B1, Prev_Take, {B1, "0"}},
      {B3, First_Take, {B1, "B1"}},
      {B1, Last_Take, {B3, "B3"}},
      {LONE, Last_Take, {LONE, "0"}},
      {A, Next_In_Link, {B1, "B3"}},
      {B3, Next_In_Link, {C, "C"}},
      {C, Next_In_Link, {C, "0"}},
      {C, Prev_In_Link, {B1, "B3"}},
      {B2, Prev_In_Link, {A, "A"}},
      {C, First_In_Link, {A, "A"}},
      {A, First_In_Link, {A, "A"}},
      {LONE, Last_In_Link, {LONE, "-18"}},
      {A, Relation{11}, {A, "-18"}},
      {{0, 3}, Newest_Text, {{0, 3}, "-18"}},
  };
  for (const bool still_open : {true, false}) {
    While_Open([&] {
      Store_Family(still_open);
      for (const auto& [from, relation, arrival] : moves) {
        EXPECT_EQ(Follow(from, relation), arrival);
      }
      // An open link has no last take on record, so the id stays at A.
      EXPECT_EQ(Follow(A, Last_In_Link), still_open ? Arrival(A, "A") : Arrival(C, "C"));
    });
    // Puts the database back as it was, since the second round relies on the same fixed ids.
    Copy_Directory(site_.Backup(), site_.Main());
  }
}

TEST_F(Lookup, FollowsNoReferenceThatIsNotAnsweredAndNoLoop) {
  While_Open([] {
    Store_Family(false);
    STORY_RECORD record;
    // B1 and C still name A, but A no longer names them. The walk back must therefore stop at B1
    // and clear its reference to A.
    ASSERT_EQ(Write_Link_Refs(A, NO_LINK_REFS), DB_OK);
    STORY_ID id = C;
    EXPECT_EQ(First_Link_Story(id, record), 1);
    EXPECT_EQ(id, B1);
    EXPECT_EQ(record.link_refs.prev, NO_STORY);

    ASSERT_EQ(Write_Take_Links(LONE, {.next = B2, .prev = NO_STORY}), DB_OK);
    // B2 names B1 as its previous take and not LONE, so the one-sided reference is not followed.
    EXPECT_EQ(Follow(LONE, Relation::Next_Take), Arrival(LONE, "0"));

    // Closes the takes into a ring in which every reference is answered, so only the guard against
    // loops can end the walk.
    ASSERT_EQ(Write_Take_Links(B3, {.next = B1, .prev = B2}), DB_OK);
    ASSERT_EQ(Write_Take_Links(B1, {.next = B2, .prev = B3}), DB_OK);
    // id is still B1 from above. The walk ends at B3, the last take before it would meet its start
    // again.
    EXPECT_EQ(Last_Take(id, record, true), 1);
    EXPECT_EQ(id, B3);
  });
}

TEST_F(Lookup, StepsBackThroughTheRingAndListsLiveStories) {
  While_Open([] {
    Store_Family(false);
    std::vector<STORY_ID> list;
    for (STORY_ID id{2, 0}; Step_Story_Id(Step_Direction::Backwards, id) == DB_OK;) {
      list.push_back(id);
    }
    EXPECT_THAT(list, testing::IsEmpty());  // the pack that is next to be reused is the oldest
    // One past the last story of pack 1, so that the first step lands on C.
    for (STORY_ID id{1, 3}; Step_Story_Id(Step_Direction::Backwards, id) == DB_OK;) {
      list.push_back(id);
    }
    ASSERT_THAT(list, testing::ElementsAre(C, LONE, B3, B2, B1, A));

    Bms_Clear(Pack_Hdrs[1].livebms, B3.story);
    std::array<Listed_Record, 2> records{};
    // Reading starts at position 1 with LONE, passes over B3, which is no longer live, and fills
    // the second place with B2. position is the index in the list, so a caller can tell where to
    // go on.
    ASSERT_EQ(Read_Story_Records(list, 1, records), 2);
    EXPECT_EQ(records[1].position, 3);
    EXPECT_EQ(Headline_Text(records[1].record.headline), "B2");
    EXPECT_EQ(Read_Story_Records(list, list.size(), records), DB_OUT_OF_RANGE);
  });
}

}  // namespace
}  // namespace karvelon::test

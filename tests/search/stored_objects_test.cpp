/*
 * Checks stored queries, the two kinds of views, alerts, folders and headline pages against
 * results worked out by arithmetic. The feed, profiles and text of a story follow from its number,
 * so Expected() can tell without any search which stories an object must give USER, and
 * Expect_Stories() compares this with Get_Object_Bitmap() for each pack. With_Ring() builds and
 * fills a ring for every test and runs the test body in a process of its own. Workers go on in the
 * background after many calls, so a test must call Wait_For_Workers() before it looks at what they
 * leave in the shared tables.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "bitmaps/owner_bitmaps.h"
#include "bitmaps/summaries.h"
#include "search/objects/object_bitmap.h"
#include "search/objects/view_results.h"
#include "search/objects/workers.h"
#include "search/pages/current_sets.h"
#include "search/pages/headline_pages.h"
#include "search/search_site.h"
#include "search/stored/queries.h"
#include "search/stored/searches.h"
#include "search/stored/views.h"
#include "storage/query_gate.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "support/faults/faults.h"

namespace karvelon::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Story k of pack p is number p + k of a sequence in which everything follows from the number.
constexpr u16 PACK_STORIES = 30;
using Rule = std::function<bool(int number)>;

// Slots 0 to 5 come in turn, so USER may read the first three of every six numbers. The rules
// below have periods of other lengths, so that they overlap in many ways.
int Feed_Slot(int n) { return n % 6; }
bool Hits_10(int n) { return n % 4 < 2; }
bool Hits_11(int n) { return n % 5 < 3; }
bool Hits_20(int n) { return n % 7 == 0; }
bool Is_Gold(int n) { return n % 9 < 4; }
bool Any(int /*n*/) { return true; }

// This user may read the feed slots 0 to 2, and owns the profiles 10 and 11.
constexpr u16 USER = 1;
constexpr u16 STRANGER = 2;

void Fill_Current_Pack() {
  // The numbers start at the pack's own number, so a pack that the ring comes round to again gets
  // the same stories as before, and Expected() stays true for it. The pack must be empty, or story
  // and number would drift apart.
  for (int n = CURPACK.cur_packid; n < CURPACK.cur_packid + PACK_STORIES; ++n) {
    Story story{.headline = "NUMBER " + std::to_string(n),
                .body = Is_Gold(n) ? "Gold rose.\r\n" : "Wheat rose.\r\n",
                .feed = SAMPLE_FEEDS[Feed_Slot(n)]};
    if (Hits_10(n)) story.profiles.push_back(10);
    if (Hits_11(n)) story.profiles.push_back(11);
    if (Hits_20(n)) story.profiles.push_back(20);
    Store_Story(story);
  }
}

void Next_Pack() {
  Roll_Over();
  Fill_Current_Pack();
}

// Runs `body` on a ring whose last pack is the current one.
void With_Ring(u16 packs, const std::function<void()>& body, Opening opening = Opening::Service) {
  const Sandbox sandbox;
  const Installation site(sandbox.Dir(), {.packs = packs});
  Make_Shared_Segments(sandbox / "shm", Sample_Maps());
  In_Own_Process([&] {
    Open_Database(opening);
    Fill_Current_Pack();
    while (CURPACK.cur_packid != packs - 1) Next_Pack();
    body();
    Wait_For_Workers();
  });
}

// The stories that meet the rule and that the user may read.
std::vector<int> Expected(u16 pack, const Rule& rule) {
  std::vector<int> stories;
  for (int story = 0; story < PACK_STORIES; ++story) {
    // For pack 0 and Hits_10, number 8 passes, with 8 % 6 = 2 and 8 % 4 = 0, but 9 fails, as its
    // feed slot is 3.
    if (Feed_Slot(pack + story) <= 2 && rule(pack + story)) stories.push_back(story);
  }
  return stories;
}

std::vector<int> Stories(Object_Id id, u16 pack) {
  STORY_BMS stories;
  // Reading is not passive: a stored query or view computes a pack that it does not know yet, and
  // may set off a worker for others.
  EXPECT_EQ(Get_Object_Bitmap(id, pack, USER, stories), DB_OK) << id;
  return Members(stories);
}

void Expect_Stories(Object_Id id, const Rule& rule) {
  for (u16 pack = 0; pack < npacks; ++pack) {
    EXPECT_EQ(Stories(id, pack), Expected(pack, rule)) << "object " << id << ", pack " << pack;
  }
}

std::vector<int> Unknown_Packs(const Stored_Object& object) {
  std::vector<int> packs;
  for (u16 pack = 0; pack < npacks; ++pack) {
    if (Read_Count(object.sums[pack]) == NOT_COMPUTED) packs.push_back(pack);
  }
  return packs;
}

QUERY Gold() { return Compiled("KEY=(GOLD)"); }

constexpr PACK_BMS ALL_PACKS{0xFF, 0xFF};

u16 New_Query(const QUERY& query, Object_Id within = READABLE_STORIES, PACK_BMS packs = ALL_PACKS) {
  const int slot = Create_Query(query, USER, within, packs);
  EXPECT_GE(slot, 0);
  return slot;
}

View_Members Profiles(std::initializer_list<u16> profiles) {
  View_Members members;
  members.fill(NONE);
  std::ranges::copy(profiles, members.begin());
  return members;
}

Object_Id New_Combined_View(std::initializer_list<u16> profiles, const Group_Masks& masks) {
  // Bit i of a mask picks member i. The profiles within one of the first three masks are
  // alternatives, all of those masks that are not zero must be met, and the fourth takes stories
  // away. Members {NONE, 10, 1, 11, 20} with masks {0b10, 0, 0b1000, 0b10000} thus ask for 10 and
  // 11 but not 20; profile 1 is picked by no mask.
  return COMBINED_VIEW_IDS.Id_Of(Create_Combined_View(USER, Profiles(profiles), masks));
}

Object_Id New_Source_View(u32 feeds) {
  return SOURCE_VIEW_IDS.Id_Of(Create_Source_View(USER, feeds));
}

// ---- Objects

TEST(Objects, GiveTheirOwnerWhatThatUserMayRead) {
  With_Ring(3, [] {
    Expect_Stories(READABLE_STORIES, Any);
    Expect_Stories(ALL_ALERTS, [](int n) { return Hits_10(n) || Hits_11(n); });
    Expect_Stories(1010, Hits_10);

    const STORY_BMS filed = Bms_Range(2, 4);
    ASSERT_EQ(Write_Folder_Bms(0, USER, filed), DB_OK);
    Fold_Knt[USER][0] = Bms_Summary(filed);
    EXPECT_THAT(Stories(ALL_FOLDERS, 0), ElementsAre(2, 3, 4));
    EXPECT_THAT(Members(Get_Object_Pack_Set(ALL_FOLDERS, USER)), ElementsAre(0, 2));
    EXPECT_THAT(Members(Get_Object_Pack_Set(2, USER)), IsEmpty());
    EXPECT_THAT(Members(Get_Object_Pack_Set(ALL_ALERTS, MAX_USERS)), IsEmpty());

    // Two of each kind, because 4000 and 7000 give a stranger an empty answer without an error
    // below, and the refusal is tried on 4001 and 7001.
    for (int i = 0; i < 2; ++i) {
      New_Combined_View({10}, {1});
      New_Source_View(~0U);
    }
    New_Query(Gold());
    EXPECT_THAT(Members(Get_Object_Pack_Set(7001, USER)), ElementsAre(0, 1, 2));

    const auto fetch_nothing = [](Object_Id id, u16 user, u16 pack = 0) {
      // Starts with stories in it, to show that the bitmap is emptied even when the call is
      // refused.
      STORY_BMS stories = Bms_Range(0, 9);
      const int rc = Get_Object_Bitmap(id, pack, user, stories);
      EXPECT_TRUE(Bms_Is_Empty(stories)) << id;
      return rc;
    };
    for (const Object_Id id : {2, 999, 1010, 2024, 4001, 4512, 7001, 7512, 10000, 10001, 11024}) {
      EXPECT_EQ(fetch_nothing(id, STRANGER), DB_OUT_OF_RANGE) << id;
    }
    for (const Object_Id id : {1000, 4000, 7000}) EXPECT_EQ(fetch_nothing(id, STRANGER), DB_OK);
    // Slot 1 is free, and a free slot has NONE as its owner, so a user of that number must not
    // pass for the owner.
    EXPECT_EQ(fetch_nothing(10001, NONE), DB_OUT_OF_RANGE);
    EXPECT_EQ(fetch_nothing(READABLE_STORIES, USER, npacks), DB_OUT_OF_RANGE);
  });
}

TEST(Objects, CurrentSetsComeWithAFreshSummary) {
  With_Ring(2, [] {
    const auto expect_set = [](const Current_Set& set, const Rule& rule) {
      EXPECT_EQ(set.pack, 1);
      EXPECT_EQ(set.pack_stories, PACK_STORIES);
      EXPECT_EQ(Members(set.stories), Expected(1, rule));
      EXPECT_EQ(set.sums[0].count, Expected(0, rule).size());
      EXPECT_EQ(set.sums[1], Bms_Summary(set.stories));
    };
    expect_set(Get_User_Pack_Bitmap(USER), Any);
    expect_set(Get_Alert_Bitmap(USER, 11), Hits_11);
    expect_set(Get_Alert_Bitmap(USER, MAX_PROFILES),
               [](int n) { return Hits_10(n) || Hits_11(n); });
    // Story 6 of this pack, number 7, hits profile 20 and has a readable feed; the zero comes from
    // USER not owning the profile.
    EXPECT_EQ(Get_Alert_Bitmap(USER, 20).sums[1].count, 0);
    EXPECT_THAT(Get_User_Pack_Bitmap(MAX_USERS).sums, IsEmpty());
  });
}

TEST(Objects, CannotBeStoredWithoutTheServerFiles) {
  const auto body = [] {
    EXPECT_EQ(Create_Query(Gold(), USER, READABLE_STORIES, ALL_PACKS), DB_WRITE_FAILED);
    EXPECT_EQ(Query_Slots[0].owner, NONE);
    STORY_BMS stories;
    // Creating a view succeeds even so; storing its first result fails, and the pack stays unknown
    // instead of counting as empty.
    EXPECT_EQ(Get_Object_Bitmap(New_Source_View(1), 0, USER, stories), DB_WRITE_FAILED);
    EXPECT_TRUE(Bms_Is_Empty(stories));
    EXPECT_THAT(Unknown_Packs(Sview_Table.records[0]), ElementsAre(0, 1));
  };
  With_Ring(2, body, Opening::Alone);
}

// ---- Queries

TEST(StoredQueries, AgreeHoweverTheyAreComputed) {
  With_Ring(5, [] {
    const Object_Id view = New_Combined_View({10, 11}, {0b11});
    const Rule in_view = [](int n) { return Is_Gold(n) && (Hits_10(n) || Hits_11(n)); };
    const u16 on_demand = New_Query(Gold(), view);
    Expect_Stories(QUERY_IDS.Id_Of(on_demand), in_view);

    const u16 background = New_Query(Gold(), view);
    Continue_Query(USER, background, true);
    Continue_Query(USER, background, true);
    Wait_For_Workers();
    EXPECT_THAT(Unknown_Packs(Query_Slots[background]), ElementsAre(4));

    // Both the finished query and a new one must be complete before the view changes.
    const u16 flushed = New_Query(Gold(), view);
    Remove_Cview_Member(USER, 11);
    for (const u16 slot : {on_demand, background, flushed}) {
      Expect_Stories(QUERY_IDS.Id_Of(slot), in_view);
    }

    const Object_Id chained = QUERY_IDS.Id_Of(New_Query(Gold(), QUERY_IDS.Id_Of(flushed)));
    Delete_Query(USER, QUERY_IDS.Id_Of(flushed));
    Expect_Stories(chained, in_view);

    Wait_For_Workers();
    const u32 hits = Query_Total_Hits(on_demand);
    // Only the live bit goes; the results were stored before. The next read must still leave the
    // story out, and the total must follow.
    Bms_Clear(Pack_Hdrs[1].livebms, Expected(1, in_view).front());
    EXPECT_EQ(Stories(QUERY_IDS.Id_Of(on_demand), 1).size(), Expected(1, in_view).size() - 1);
    EXPECT_EQ(Query_Total_Hits(on_demand), hits - 1);

    // The ring comes round to pack 0, which gets new stories with the old numbers. The old query
    // finds none of them, but still answers for pack 4.
    Next_Pack();
    EXPECT_THAT(Stories(chained, 0), IsEmpty());
    EXPECT_EQ(Stories(chained, 4), Expected(4, in_view));
  });
}

TEST(StoredQueries, WalkHalfARingAtATime) {
  With_Ring(13, [] {
    const auto expect_state = [](u16 slot, Query_Stage stage, const std::vector<int>& unknown) {
      Wait_For_Workers();
      EXPECT_EQ(Query_Slots[slot].stage, stage) << slot;
      EXPECT_EQ(Unknown_Packs(Query_Slots[slot]), unknown) << slot;
    };
    const QUERY gold = Gold();

    const u16 resumed = New_Query(gold);
    // With pack 12 current, the first step searches packs 6 to 11 and the second, asked for by the
    // notify call, packs 0 to 5.
    Continue_Query(USER, resumed, true);
    expect_state(resumed, QUERY_HALF_SEARCHED, {0, 1, 2, 3, 4, 5, 12});
    Search_Query_Notify({gold, 12, USER, resumed});
    expect_state(resumed, QUERY_FINISHED, {12});

    const u16 asked = New_Query(gold);
    // A first read of the current pack counts as the first half without searching the rest. The
    // next read, of pack 11, computes that pack and sets off the second half, 0 to 5, so 6 to 10
    // stay unknown although the stage is finished.
    Get_Query_Bitmap(12, USER, asked);
    expect_state(asked, QUERY_HALF_SEARCHED, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    Get_Query_Bitmap(11, USER, asked);
    expect_state(asked, QUERY_FINISHED, {6, 7, 8, 9, 10});

    const u16 interactive = New_Query(gold);
    STORY_ID first = NO_STORY;
    // Searches packs 7 to 11 and the oldest, 0, which gives the first hit, and leaves the stage as
    // it was. The total adds up known counts only, while `packs` also includes those that are
    // merely estimated.
    const auto estimate = Search_Query_Estimate({gold, 12, USER, interactive}, &first);
    expect_state(interactive, QUERY_NEW, {1, 2, 3, 4, 5, 6, 12});
    EXPECT_EQ(first, (STORY_ID{0, static_cast<u16>(Expected(0, Is_Gold).front())}));
    u32 known = 0;
    for (const u16 pack : {0, 7, 8, 9, 10, 11}) known += Expected(pack, Is_Gold).size();
    EXPECT_EQ(estimate.total, known);
    EXPECT_EQ(estimate.packs, 13);

    // A top pack this close to the start leaves a new query no step to take.
    const u16 cramped = New_Query(gold, READABLE_STORIES, {0b11});
    Run_Query_Limited({gold, 2, USER, cramped});
    expect_state(cramped, QUERY_HALF_SEARCHED, {0, 1});

    STORY_BMS stories;
    const u16 outer = New_Query(gold, READABLE_STORIES, {0b101001});
    const u16 inner = New_Query(gold, QUERY_IDS.Id_Of(outer), {0b101001});
    EXPECT_EQ(Find_First_Query_Hit(gold, USER, inner, stories), 5);
    EXPECT_EQ(Members(stories), Expected(5, Is_Gold));
    expect_state(inner, QUERY_HALF_SEARCHED, {0, 3});
    EXPECT_EQ(Query_Slots[outer].stage, QUERY_FINISHED);

    // What depends on a query without hits must not go on to depend on the slot's next one.
    const QUERY absent = Compiled("KEY=(SILVER)");
    const u16 in_vain = New_Query(absent);
    const Object_Id dependent = QUERY_IDS.Id_Of(New_Query(gold, QUERY_IDS.Id_Of(in_vain)));
    // 13 is npacks and means no hit in any pack. The query is gone after that, as the next line
    // shows by getting its slot.
    EXPECT_EQ(Find_First_Query_Hit(absent, USER, in_vain, stories), 13);
    EXPECT_EQ(New_Query(gold), in_vain);
    EXPECT_THAT(Stories(dependent, 3), IsEmpty());
  });
}

TEST(StoredQueries, EstimatesRoundUpAndStayBelowAFullPack) {
  With_Ring(3, [] {
    Pack_Hdrs[2].stor = 1500;
    const auto estimate = [](u16 first, u16 second) {
      return Estimate_Counts(std::vector<BMS_SUM>{{first, {}}, {second, {}}, {NOT_COMPUTED, {}}});
    };
    // The expected figures fit a mean over the packs with hits, rounded up: 10 and 11 give 21 / 2,
    // thus 11. An empty pack does not lower the mean, so 0 and MAX_STORIES would give a full pack,
    // which is cut to one story less. With no hits at all there is nothing to estimate from.
    EXPECT_EQ(estimate(10, 11).sums[2], (BMS_SUM{11, {0xFF, 0xFF}}));
    EXPECT_EQ(estimate(0, MAX_STORIES).sums[2].count, MAX_STORIES - 1);
    EXPECT_EQ(estimate(0, 7).packs, 2);
    EXPECT_EQ(estimate(0, 0).sums[2].count, NOT_COMPUTED);
  });
}

TEST(StoredQueries, SlotsAreReusedButNeverInACircle) {
  With_Ring(2, [] {
    const QUERY gold = Gold();
    const auto create = [&](u16 user, Object_Id id) {
      return Create_Query(gold, user, id, ALL_PACKS);
    };
    EXPECT_EQ(create(MAX_USERS, READABLE_STORIES), DB_OUT_OF_RANGE);
    EXPECT_EQ(create(USER, 10000), DB_OUT_OF_RANGE);
    EXPECT_EQ(create(USER, READABLE_STORIES), 0);
    EXPECT_EQ(create(STRANGER, 10000), DB_OUT_OF_RANGE);
    EXPECT_EQ(create(USER, 10000), 1);
    EXPECT_EQ(create(USER, 10001), 2);
    Delete_Query(STRANGER, 10001);
    Delete_Query(USER, 10000);
    // Slot 0 is free again, but 10002 depends on 10001 and that on 10000. A query within 10002
    // would take slot 0 and close the circle, so it is refused, and the slot stays free for the
    // next caller.
    EXPECT_EQ(create(USER, 10002), DB_OUT_OF_RANGE);
    EXPECT_EQ(create(STRANGER, READABLE_STORIES), 0);

    for (int slot = 3; slot < MAX_QUERIES; ++slot) ASSERT_EQ(create(USER, ALL_ALERTS), slot);
    EXPECT_EQ(create(USER, READABLE_STORIES), DB_TABLE_FULL);
    Delete_Owner_Queries(USER);
    EXPECT_EQ(create(USER, READABLE_STORIES), 1);
  });
}

TEST(StoredQueries, AWorkerLeavesASlotThatWasTakenAnew) {
  With_Ring(3, [] {
    const u16 slot = New_Query(Gold());
    {
      // Holds the worker back until the slot has changed hands. Without this it might finish the
      // old query before the deletion, and the test would show nothing.
      const Closed_Gate workers_wait;
      Continue_Query(USER, slot, true);
      Delete_Query(USER, QUERY_IDS.Id_Of(slot));
      ASSERT_EQ(New_Query(Compiled("KEY=(WHEAT)")), slot);
    }
    Wait_For_Workers();
    Expect_Stories(QUERY_IDS.Id_Of(slot), std::not_fn(Is_Gold));
  });
}

TEST(StoredQueries, AFailedTransferEmptiesThePackForGood) {
  With_Ring(2, [] {
    const auto with_fault = [](Call call, const std::string& file) {
      const Interception disk({{.call = call, .file = file}});
      // The answer during the fault; the second read below shows that the pack stays empty
      // afterwards, even where this one was right because only the write failed.
      const auto stories = Stories(10000, 0);
      Wait_For_Workers();
      EXPECT_TRUE(disk.Struck());
      EXPECT_THAT(Stories(10000, 0), IsEmpty());
      Delete_Owner_Queries(USER);
      return stories;
    };
    New_Query(Gold());
    EXPECT_THAT(with_fault(Call::Read, "query.dat"), IsEmpty());
    New_Query(Gold());
    EXPECT_EQ(with_fault(Call::Write, "query0.bms"), Expected(0, Is_Gold));
    Continue_Query(USER, New_Query(Gold()), false);
    EXPECT_THAT(with_fault(Call::Read, "query0.bms"), IsEmpty());
  });
}

// ---- Views

// In a ring of odd size, where the two kinds lie closest in their file.
TEST(Views, EqualSetAlgebraOnDemandAndAfterRollOvers) {
  With_Ring(3, [] {
    // In the fourth view a required mask picks an empty place, so no story can meet it; in the
    // fifth the excluding mask does, which takes nothing away. The source view 0b11010 names slots
    // 1, 3 and 4, of which USER may read only 1.
    const std::vector<std::pair<Object_Id, Rule>> views{
        {New_Combined_View({10, 11}, {0b11}), [](int n) { return Hits_10(n) || Hits_11(n); }},
        {New_Combined_View({NONE, 10, 1, 11, 20}, {0b10, 0, 0b1000, 0b10000}),
         [](int n) { return Hits_10(n) && Hits_11(n) && !Hits_20(n); }},
        {New_Combined_View({11}, {0, 0, 0, 1}), std::not_fn(Hits_11)},
        {New_Combined_View({10}, {1, 0b10}), std::not_fn(Any)},
        {New_Combined_View({10}, {1, 0, 0, 0b10}), Hits_10},
        {New_Source_View(0b11010), [](int n) { return Feed_Slot(n) == 1; }},
        {New_Source_View(1U << 31), std::not_fn(Any)}};
    // One round more than there are packs, so that each has been current and refilled while the
    // views exist.
    for (int round = 0; round <= npacks; ++round) {
      for (const auto& [id, rule] : views) Expect_Stories(id, rule);
      for (const auto& [id, rule] : views) Expect_Stories(id, rule);  // now from the files
      EXPECT_THAT(Unknown_Packs(Cview_Table.records[0]), ElementsAre(CURPACK.cur_packid));
      Next_Pack();
    }
  });
}

TEST(Views, WorkersFillTheClosedPacksNewestFirst) {
  With_Ring(5, [] {
    Stories(New_Combined_View({10}, {1}), 0);
    Wait_For_Workers();
    EXPECT_THAT(Unknown_Packs(Cview_Table.records[0]), ElementsAre(4));

    New_Source_View(0b100);
    const Rule rule = [](int n) { return Feed_Slot(n) == 2; };
    EXPECT_EQ(Sview_Worker({0, STRANGER, npacks}), DB_OUT_OF_RANGE);
    {
      // The walk goes from pack 3 downwards: pack 3 is stored, the second write, for pack 2,
      // fails, and the worker stops there.
      const Interception disk({{.call = Call::Write, .nth = 2}});
      EXPECT_EQ(Sview_Worker({0, USER, npacks}), DB_WRITE_FAILED);
    }
    EXPECT_THAT(Unknown_Packs(Sview_Table.records[0]), ElementsAre(0, 1, 2, 4));

    Count_Estimate estimate;
    STORY_ID first = NO_STORY;
    // Asked for an estimate, the worker adds packs 2 and 0 and leaves pack 1. Any 30 numbers in a
    // row hold five of slot 2, so the three known packs make 15, and pack 4 is estimated at 5.
    EXPECT_EQ(Sview_Worker({0, USER, 3}, &estimate, &first), DB_OK);
    EXPECT_THAT(Unknown_Packs(Sview_Table.records[0]), ElementsAre(1, 4));
    EXPECT_EQ(first, (STORY_ID{0, 2}));
    EXPECT_EQ(estimate.total, 3 * Expected(0, rule).size());
    EXPECT_EQ(estimate.sums.at(4).count, Expected(0, rule).size());
    EXPECT_EQ(estimate.sums.at(5).count, NOT_COMPUTED);
  });
}

TEST(Views, AreNarrowedAndThenDeleted) {
  With_Ring(3, [] {
    const Object_Id combined = New_Combined_View({10, 11, 20}, {0b1, 0b10, 0, 0b100});
    const Object_Id source = New_Source_View(0b11);
    const int foreign = Create_Combined_View(STRANGER, Profiles({10}), {1});
    for (const Object_Id id : {combined, source}) Stories(id, 0);

    Remove_Cview_Member(USER, 10);
    Remove_Feed_From_Source_Views(USER, 0);
    Remove_Feed_From_Source_Views(USER, MAX_FEEDS + 1);
    Wait_For_Workers();
    EXPECT_THAT(Unknown_Packs(Sview_Table.records[0]), ElementsAre(2));
    Expect_Stories(combined, [](int n) { return Hits_11(n) && !Hits_20(n); });
    Expect_Stories(source, [](int n) { return Feed_Slot(n) == 1; });

    const Object_Id dependent = QUERY_IDS.Id_Of(New_Query(Gold(), source));
    // The view has no feeds left and is deleted; the query within it must have been completed
    // first.
    Remove_Feed_From_Source_Views(USER, 1);
    EXPECT_EQ(Sview_Table.in_use, 0);
    Expect_Stories(dependent, [](int n) { return Feed_Slot(n) == 1 && Is_Gold(n); });
    Remove_Cview_Member(USER, 11);
    Remove_Cview_Member(USER, 20);
    EXPECT_THAT(Members(Cview_Table.allocated), ElementsAre(foreign));
  });
}

// Keeps the thread that it interrupts until another thread has done its part.
std::atomic<int> Hold_Stage = 0;  // 1 while holding, 2 once let go
// Touches nothing but an atomic, since a signal can interrupt the thread in the midst of almost
// anything.
void Hold_Until_Let_Go(int /*signal*/) {
  Hold_Stage = 1;
  while (Hold_Stage != 2) {
  }
}

TEST(Views, AnEmptiedViewFlushesTheQueriesMadeDuringItsLastFlush) {
  struct Case {
    std::function<Object_Id()> make;
    std::function<void()> empty;
    Rule rule;
  };
  const std::vector<Case> cases{
      {[] { return New_Combined_View({10}, {1}); }, [] { Remove_Cview_Member(USER, 10); },
       [](int n) { return Is_Gold(n) && Hits_10(n); }},
      {[] { return New_Source_View(1); }, [] { Remove_Feed_From_Source_Views(USER, 0); },
       [](int n) { return Is_Gold(n) && Feed_Slot(n) == 0; }},
  };
  With_Ring(3, [&] {
    ASSERT_NE(std::signal(SIGUSR1, Hold_Until_Let_Go), SIG_ERR);
    for (const auto& [make, empty, rule] : cases) {
      const Object_Id view = make();
      // Takes slot 0, and the query within the view slot 1, hence the file query1.bms below.
      // Deleting the first leaves a free slot that the flush, going upwards, has already passed
      // when it writes.
      const u16 passed = New_Query(Gold());
      New_Query(Gold(), view);
      Delete_Query(USER, QUERY_IDS.Id_Of(passed));
      Wait_For_Workers();

      // While the flush stores its first result, a query within the view takes the slot it passed.
      Hold_Stage = 0;
      int late = -1;
      std::jthread maker([&] {
        while (Hold_Stage == 0) std::this_thread::yield();
        if (Hold_Stage == 1) late = Create_Query(Gold(), USER, view, ALL_PACKS);
        Hold_Stage = 2;
      });
      {
        const Interception disk({{.call = Call::Write,
                                  .file = "query1.bms",
                                  .effect = Effect::Signal,
                                  .signal = SIGUSR1}});
        empty();
        // If the write never came, the stage is still 0 and the maker would spin forever; 2
        // releases it, and it creates nothing.
        int untouched = 0;
        Hold_Stage.compare_exchange_strong(untouched, 2);
        EXPECT_TRUE(disk.Struck());
      }
      maker.join();
      ASSERT_EQ(late, passed);
      Expect_Stories(QUERY_IDS.Id_Of(late), rule);
      Delete_Owner_Queries(USER);
    }
  });
}

TEST(Views, TakeTheLowestSlotOrAreRefused) {
  With_Ring(2, [] {
    EXPECT_EQ(Create_Combined_View(USER, Profiles({}), {1}), DB_OUT_OF_RANGE);
    EXPECT_EQ(Create_Combined_View(USER, Profiles({MAX_PROFILES}), {1}), DB_OUT_OF_RANGE);
    EXPECT_EQ(Create_Source_View(MAX_USERS, 1), DB_OUT_OF_RANGE);
    for (int slot = 0; slot < MAX_VIEWS; ++slot) {
      ASSERT_EQ(Create_Combined_View(USER, Profiles({10}), {1}), slot);
      // Users 0 and 1 take turns, so USER has the odd slots, and half of the views remain at the
      // end.
      ASSERT_EQ(Create_Source_View(slot % 2, 1), slot);
    }
    EXPECT_EQ(Create_Source_View(USER, 1), DB_TABLE_FULL);
    EXPECT_EQ(Create_Source_View(USER, 0), DB_OUT_OF_RANGE);
    EXPECT_EQ(Create_Combined_View(USER, Profiles({10}), {}), DB_OUT_OF_RANGE);

    // The first call has the wrong user and the second the wrong kind of id; only the third may
    // free a slot.
    Delete_Combined_View(STRANGER, 4001);
    Delete_Combined_View(USER, 7001);
    Delete_Combined_View(USER, 4003);
    EXPECT_EQ(New_Combined_View({10}, {1}), 4003);
    Delete_Source_View(USER, 7005);
    EXPECT_EQ(New_Source_View(1), 7005);
    Delete_Owner_Combined_Views(USER);
    Delete_Owner_Source_Views(USER);
    EXPECT_EQ(Cview_Table.in_use, 0);
    EXPECT_EQ(Sview_Table.in_use, MAX_VIEWS / 2);
  });
}

// ---- All at once

// Chains are made and deleted one at a time, so that each runs through ascending slots. The thread
// sanitizer knows nothing of reuse, and would take two slots met in both orders for a deadlock.
Mutex Chain_Sem;

void Search_In_Chains(u16 user, const QUERY& gold, const std::stop_token& stop) {
  constexpr int CHAIN = 20;
  do {
    Object_Id within =
        COMBINED_VIEW_IDS.Id_Of(Create_Combined_View(user, Profiles({10, 11}), {0b11}));
    std::unique_lock making(Chain_Sem);
    for (int link = 0; link < CHAIN; ++link) {
      const int slot = Create_Query(gold, user, within, ALL_PACKS);
      ASSERT_GE(slot, 0);
      Continue_Query(user, slot, true);
      within = QUERY_IDS.Id_Of(slot);
    }
    making.unlock();
    Remove_Cview_Member(user, 11);
    Remove_Cview_Member(user, 10);

    // The roll-overs do not get as far as this pack.
    STORY_BMS stories;
    STORY_BMS expected;
    ASSERT_EQ(Get_Object_Bitmap(within, 4, user, stories), DB_OK);
    ASSERT_EQ(Get_Object_Bitmap(READABLE_STORIES, 4, user, expected), DB_OK);
    Bms_For_Each(expected, [&](u16 story) {
      const int n = 4 + story;
      Bms_Assign(expected, story, Is_Gold(n) && (Hits_10(n) || Hits_11(n)));
    });
    ASSERT_EQ(Members(stories), Members(expected));
    const Lock deleting(Chain_Sem);
    Delete_Owner_Queries(user);
  } while (!stop.stop_requested());
}

TEST(Workers, ChainedQueriesAndViewRemovalsOutlastRollOvers) {
  With_Ring(6, [] {
    const QUERY gold = Gold();
    // The threads are asked to stop and are joined when this goes out of scope, ahead of the wait
    // in With_Ring().
    std::vector<std::jthread> clients;
    for (const u16 user : {0, 1, 3}) {
      clients.emplace_back(
          [&, user](const std::stop_token& stop) { Search_In_Chains(user, gold, stop); });
    }
    // Pack 5 is current at first, so four turns refill packs 0 to 3 and leave pack 4, which the
    // clients check, as it was.
    for (int turn = 0; turn < 4; ++turn) {
      Roll_Over();
      const Closed_Gate no_searches;  // nothing else keeps them apart from storing
      Fill_Current_Pack();
    }
  });
}

// ---- Pages

TEST(Pages, RunEitherWayWithinAPack) {
  With_Ring(2, [] {
    BMS_SUM summary{};
    const auto lines = [&](STORY_ID start, Paging direction, size_t size) {
      std::vector<Page_Line> page(size);
      // The call returns the number of lines filled in; an ordinal is a story's place among the
      // object's stories in that pack, counted from 0.
      page.resize(Read_View_Page(USER, 1010, start, direction, page, summary));
      std::vector<std::pair<int, int>> stories_and_ordinals;
      for (const Page_Line& line : page) {
        EXPECT_EQ(Headline_Text(line.record.headline),
                  "NUMBER " + std::to_string(start.pack + line.story));
        stories_and_ordinals.emplace_back(line.story, line.ordinal);
      }
      return stories_and_ordinals;
    };
    using testing::Pair;
    ASSERT_THAT(Expected(0, Hits_10), ElementsAre(0, 1, 8, 12, 13, 20, 24, 25));
    EXPECT_THAT(lines({0, 0}, Paging::Forward, 0), IsEmpty());
    EXPECT_EQ(summary.count, 8);
    EXPECT_THAT(lines({0, 2}, Paging::Forward, 2), ElementsAre(Pair(8, 2), Pair(12, 3)));
    EXPECT_THAT(lines({0, 25}, Paging::Forward, 22), ElementsAre(Pair(25, 7)));
    // NONE as a story lies past the end: nothing follows it, and going backward starts from the
    // last story.
    EXPECT_THAT(lines({0, NONE}, Paging::Forward, 22), IsEmpty());
    EXPECT_THAT(lines({0, 1}, Paging::Backward, 22), ElementsAre(Pair(1, 1), Pair(0, 0)));
    EXPECT_THAT(lines({1, NONE}, Paging::Backward, 1), ElementsAre(Pair(24, 6)));

    std::vector<Page_Line> page(MAX_PAGE_LINES + 1);
    EXPECT_EQ(Read_View_Page(USER, 1010, {0, 0}, Paging::Forward, page, summary), DB_OUT_OF_RANGE);
    // Of the range only stories 5 to 29 exist. The newest comes first, so 23 lines run from 29
    // down to 7, and 7 is the third of the range: ordinal 2.
    ASSERT_EQ(Read_Latest_Page(0, Bms_Range(5, 99), page, summary), 23);
    EXPECT_EQ(page[0].story, PACK_STORIES - 1);
    EXPECT_EQ(page[22].ordinal, 2);
    const Interception disk({{.call = Call::Read}});
    EXPECT_EQ(Read_Latest_Page(0, Bms_Range(5, 99), page, summary), DB_READ_FAILED);
  });
}

TEST(Pages, ListsCrossPacksAsFarAsTheRingGoes) {
  With_Ring(3, [] {
    Next_Pack();
    std::vector<STORY_ID> all;
    for (const u16 pack : {1, 2, 0}) {
      for (const u16 story : Expected(pack, Hits_10)) all.push_back({pack, story});
    }
    const auto list = [](STORY_ID start, Paging direction, size_t size) {
      std::vector<STORY_ID> found(size);
      found.resize(Find_View_Stories(USER, 1010, start, direction, found));
      return found;
    };
    EXPECT_THAT(list(all[3], Paging::Forward, 99), ElementsAreArray(all.begin() + 3, all.end()));
    EXPECT_THAT(list(all[3], Paging::Forward, 9), ElementsAreArray(&all[3], 9));
    EXPECT_THAT(list({0, NONE}, Paging::Backward, 99), ElementsAreArray(all.rbegin(), all.rend()));
    EXPECT_THAT(list(all[0], Paging::Forward, 0), IsEmpty());
    EXPECT_EQ(Find_View_Stories(USER, 1010, {npacks, 0}, Paging::Forward, all), DB_OUT_OF_RANGE);

    // With the hits of pack 1 unreadable, the list passes over that pack and starts in pack 2.
    const Interception disk({{.call = Call::Read, .file = "alert1.np"}});
    EXPECT_EQ(list(all[0], Paging::Forward, 1).at(0).pack, 2);
  });
}

}  // namespace
}  // namespace karvelon::test

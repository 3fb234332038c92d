/*
 * Compares the stored bitmaps and summaries of users, alerts, profiles, folders, queries and views
 * with what Set_Model works out story by story, through the readers and at plain file offsets. The
 * fixture's Run closes pack 0 and fills pack 1 before it calls a test's body. A test that hides
 * stories has to do so in the model and in the header's livebms alike, or the two no longer match.
 * Interceptions make chosen file calls fail, or record them.
 */
#include <gmock/gmock.h>

#include <thread>

#include "bitmaps/convert_user_bms.h"
#include "bitmaps/count_files.h"
#include "bitmaps/object_files.h"
#include "bitmaps/view_rules.h"
#include "set_model.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "support/faults/faults.h"
#include "support/sandbox.h"

namespace karvelon::test {
namespace {

using testing::ContainsRegex;
using testing::IsEmpty;

// Fills the current pack, and hides some of its stories again.
void Fill_Pack(Set_Model& model, size_t variant) {
  // A reference to the model's own entry, so the hiding below reaches the model too.
  auto& stories = model.packs[CURPACK.cur_packid] = Pack_Of_Stories(variant);
  Store_All(stories);
  // Variant 0 stores 140 stories and hides 0, 11, 22 and so on to 132, which leaves 127 live.
  for (size_t i = variant; i < stories.size(); i += 11) {
    stories[i].live = false;
    Bms_Clear(CURPACK.cur_hdr->livebms, i);
  }
}

void Expect_Files_Agree(const Set_Model& model, const Raw_Pack& raw) {
  const u16 pack = raw.pack;
  for (const u16 user : WATCHED_USERS) {
    SCOPED_TRACE(testing::Message() << raw.dir << ", pack " << pack << ", user " << user);
    EXPECT_EQ(raw.Bitmap("user", user), model.Readable(pack, user));
    EXPECT_EQ(raw.User_Count(user), Bms_Summary(model.Readable(pack, user)));
    EXPECT_EQ(raw.Bitmap("ualert", user), model.Alerts(pack, user));
    // The bitmap holds all the user's live alerts, but the count takes in just those from feeds
    // that the user may read, so the two can differ.
    EXPECT_EQ(raw.Alert_Count(user), model.Readable_Part(pack, user, model.Alerts(pack, user)));
  }
  for (const auto [profile, owner] : SAMPLE_PROFILES) {
    EXPECT_EQ(raw.Summary("prfbms.knt", profile),
              model.Readable_Part(pack, owner, model.Hits(pack, profile)));
  }
  for (u16 slot = 0; slot < MAX_FEEDS; ++slot) {
    const STORY_BMS stories = model.Live_Where(pack, [&](auto& s) { return s.slot == slot; });
    EXPECT_EQ(raw.Summary("srcbms.knt", slot), Bms_Summary(stories));
  }
}

TEST(OwnerBitmaps, FollowTheStoriesAroundTheRing) {
  // An odd and an even ring, since a pack's parity picks its file and pack / 2 its place there.
  for (const u16 packs : {3, 4}) {
    const Sandbox sandbox;
    const Installation site(sandbox.Dir(), {.packs = packs});
    In_Own_Process([&] {
      Open_Database(Opening::Service);
      Set_Model model;
      model.packs.resize(packs);
      // With 3 packs the turns fill 0, 1, 2, 0, 1. Pack 0 gets 140 stories at first and 137 later,
      // so bits left from its first use would show.
      for (size_t turn = 0; turn < packs + 2U; ++turn) {
        // Taken before Roll_Over, which makes another pack the current one.
        const u16 pack = CURPACK.cur_packid;
        Fill_Pack(model, turn);
        Expect_Readers_Agree(model);
        Roll_Over();
        Expect_Files_Agree(model, {site.Main(), pack, packs});
        Expect_Files_Agree(model, {site.Backup(), pack, packs});
      }
    });
  }
}

// A 3-pack ring with pack 0 closed and pack 1 filled.
class OneClosedPack : public testing::Test {
 protected:
  void Run(const std::function<void()>& body) {
    In_Own_Process([&] {
      Open_Database(Opening::Service);
      Fill_Pack(model_, 0);
      Roll_Over();
      Fill_Pack(model_, 1);
      body();
    });
  }

  const Sandbox sandbox_;
  const Installation site_{sandbox_.Dir(), {.packs = 3}};
  // One entry for each pack, because Fill_Pack assigns by index. A pack not yet filled is expected
  // to read as empty.
  Set_Model model_{.packs = {{}, {}, {}}};
};

TEST_F(OneClosedPack, ReadersDropHiddenStoriesButFoldersKeepThem) {
  Run([&] {
    const STORY_BMS folder = Bms_Range(0, 139);
    for (const u16 pack : {0, 1}) {
      ASSERT_EQ(Write_Folder_Bms(pack, 7, folder), 0);
      // A count of 0 would keep the reader from the bitmap just written.
      Fold_Knt[7][pack].count = 1;
    }
    ASSERT_EQ(Write_Profile_Bms(0, 0, folder), 0);
    Prf_Knt[0][0].count = 1;
    // Leaves 11 live stories in pack 0: 128 to 139 without 132, which Fill_Pack had hidden.
    for (size_t i = 0; i < 128; ++i) {
      model_.packs[0][i].live = false;
      Bms_Clear(Pack_Hdrs[0].livebms, i);
    }

    Expect_Readers_Agree(model_);
    // The roll-over counted these before the stories were hidden, so the reads above must have
    // renewed them.
    for (const u16 user : WATCHED_USERS) {
      EXPECT_EQ(User_Knt[user][0], Bms_Summary(model_.Readable(0, user)));
      EXPECT_EQ(Ualert_Knt[user][0], Bms_Summary(model_.Alerts(0, user)));
    }
    STORY_BMS bms;
    EXPECT_EQ(Get_Profile_Bms(0, 0, bms), 0);
    EXPECT_EQ(bms, Pack_Hdrs[0].livebms);
    EXPECT_EQ(Prf_Knt[0][0].count, 1) << "profile 0 is not counted again";
    for (const u16 pack : {0, 1}) {
      EXPECT_EQ(Get_Folder_Bms(pack, 7, bms), 0);
      EXPECT_EQ(bms, folder);
      ASSERT_EQ(Fwrite_User_Fldknt(7), 0);
      const Raw_Pack mirror{site_.Backup(), pack, 3};
      EXPECT_EQ(mirror.Bitmap("ufold", 7), folder);
      // The count of 1 set by hand must have given way to the folder's full summary by now.
      EXPECT_EQ(mirror.Summary("fldbms.knt", 7), Bms_Summary(folder));
    }
  });
}

TEST_F(OneClosedPack, FailedTransfersLeaveNoWrongStories) {
  Run([&] {
    const BMS_SUM before = User_Knt[1][0];
    STORY_BMS bms;
    {
      const Interception disk({{.call = Call::Read, .effect = Effect::Cut_Short, .lasting = true}});
      for (const auto reader : {Get_User_Bms, Get_Ualert_Bms, Get_Profile_Bms}) {
        // Set bits beforehand show that a failed read clears the result, so a caller that ignores
        // the error finds no stories.
        bms.fill(0xFF);
        EXPECT_EQ(reader(0, 1, bms), -4);
        EXPECT_EQ(bms, STORY_BMS{});
      }
      EXPECT_EQ(User_Knt[1][0], before);
      EXPECT_EQ(Get_User_Bms(0, 3, bms), 0) << "user 0's rights need no file";
    }
    {
      const Interception disk({{.call = Call::Write, .file = "backup/ualert0.bms"}});
      EXPECT_EQ(Write_Ualert_Bms(0, 1, bms), -105);
      // Main took the bitmap and the Backup alone failed, so the summary still lets readers use
      // it.
      EXPECT_NE(Ualert_Knt[1][0].count, 0);
    }
    {
      const Interception disk({{.call = Call::Write, .effect = Effect::Cut_Short}});
      EXPECT_EQ(Write_Ualert_Bms(0, 1, bms), -5);
    }
    const Interception disk;
    // After the write that was cut short, the reader gives an empty bitmap without a file call:
    // the summary no longer leads to the damaged bitmap. Storing empty bitmaps below makes no file
    // call either.
    EXPECT_EQ(Get_Ualert_Bms(0, 1, bms), 0);
    EXPECT_EQ(bms, STORY_BMS{});
    EXPECT_EQ(Write_Ualert_Bms(1, 1, bms), 0);
    EXPECT_EQ(Write_Profile_Bms(1, 1, bms), 0);
    EXPECT_THAT(disk.Trace(), IsEmpty());
  });
}

TEST_F(OneClosedPack, ReadersDoNotEmptyEachOthersSummaries) {
  Run([&] {
    // Reading a closed pack also renews its summary. If that passed through a count of 0, the
    // other thread could take the bitmap for empty. The loop stops at the first mismatch, which
    // the last check then reports.
    const auto read_often = [&] {
      const STORY_BMS expected = model_.Readable(0, 0);
      STORY_BMS bms = expected;
      for (int i = 0; i < 2000 && bms == expected; ++i) EXPECT_EQ(Get_User_Bms(0, 0, bms), 0);
      EXPECT_EQ(bms, expected);
    };
    // Declared after `read_often`, so the thread is joined before the lambda it refers to is gone.
    const std::jthread other(read_often);
    read_often();
  });
}

TEST_F(OneClosedPack, QueriesLieInTheFileOfTheirSlotAndLoseHiddenStories) {
  Run([&] {
    const STORY_BMS found = Bms_Range(0, 139);
    ASSERT_EQ(Write_Query_Bms(1, 7, found), 0);
    // Query 7 is odd, hence query1.bms, where it is number 7 / 2 = 3. With 3 packs to a query,
    // pack 1 lies at bitmap 3 * 3 + 1 = 10.
    EXPECT_EQ(Peek<STORY_BMS>("query1.bms", (3 * 3 + 1) * 1024), found);
    STORY_BMS bms;
    EXPECT_EQ(Get_Query_Bms(1, 7, bms), 0);
    EXPECT_EQ(bms, STORY_BMS{}) << "the count is still 0";
    Query_Slots[7].sums[1] = Bms_Summary(found);
    EXPECT_EQ(Get_Query_Bms(1, 7, bms), 0);
    EXPECT_EQ(bms, Pack_Hdrs[1].livebms);
    // The read narrows the summary too, to the 126 live stories: 139 stored less 13 hidden.
    EXPECT_EQ(Query_Slots[7].sums[1], Bms_Summary(bms));

    QUERY query{};
    query.bsubj_lo = 0x1234;
    ASSERT_EQ(Write_Query_Record(query, 5), 0);
    // The field is the last two bytes of record 5, which ends where record 6 begins, at 6 * 776 =
    // 4656.
    EXPECT_EQ(Peek<u16>("query.dat", 6 * 776 - 2), 0x1234);
    query = {};
    EXPECT_EQ(Read_Query_Record(query, 5), 0);
    EXPECT_EQ(u16{query.bsubj_lo}, 0x1234);
  });
}

// (profile 1 or 10) and not profile 20; and the feed slots 1 and 4. They share a slot number so
// that an overlap in the file would show.
constexpr u16 VIEW = 33;

void Define_Views() {
  COMBINED_VIEW& combined = Cview_Table.records[VIEW];
  combined.member_count = 3;
  combined.members = {1, 10, 20, 2};
  // Groups 0 and 3 take part. Group 0 names members 0, 1 and 3, but member 3 is beyond
  // member_count, which leaves profiles 1 and 10. Group 3, the last used, excludes member 2,
  // profile 20.
  combined.used_groups = 0b1001;
  combined.group_masks = {0b1011, 0b0001, 0, 0b0100};  // with a stale member and an unused group
  Sview_Table.records[VIEW].feed_mask = 0b10010;
  combined.owner = Sview_Table.records[VIEW].owner = 2;
  Cview_Table.in_use = Sview_Table.in_use = 1;
}

TEST_F(OneClosedPack, ViewsOfAnOddRingAreStoredApartAndAsASearchComputesThem) {
  Run([&] {
    Define_Views();
    Roll_Over();
    // Variant 2 goes to pack 2 and variant 3 to pack 0 again, so both are closed with the views
    // defined, and pack 1 is current.
    for (const size_t variant : {2, 3}) {
      Fill_Pack(model_, variant);
      Roll_Over();
    }
    for (const u16 pack : {0, 2}) {
      const STORY_BMS combined = model_.Live_Where(
          pack, [](auto& story) { return (story.Hits(1) || story.Hits(10)) && !story.Hits(20); });
      const STORY_BMS source = model_.Live_Where(pack, [](auto& s) { return s.Is_In(0b10010); });
      EXPECT_EQ(Peek<STORY_BMS>("cview0.bms", pack / 2 * 524288 + VIEW * 1024), combined);
      // The even file of a 3-pack ring serves packs 0 and 2, so source views begin after two
      // blocks. Were 3 / 2 = 1 block allowed for, pack 0's source views would overwrite pack 2's
      // combined ones.
      EXPECT_EQ(Peek<STORY_BMS>("cview0.bms", (2 + pack / 2) * 524288 + VIEW * 1024), source);
      EXPECT_EQ(Cview_Table.records[VIEW].sums[pack], Bms_Summary(combined));
      EXPECT_EQ(Sview_Table.records[VIEW].sums[pack], Bms_Summary(source));

      // Starting from all live stories, a search's narrowing must give the same set as the stored
      // bitmap.
      STORY_BMS bms = Pack_Hdrs[pack].livebms;
      EXPECT_EQ(Narrow_To_View(Cview_Table.records[VIEW], pack, bms), 0);
      EXPECT_EQ(bms, combined);
      bms = Pack_Hdrs[pack].livebms;
      EXPECT_EQ(Narrow_To_View(Sview_Table.records[VIEW], pack, bms), 0);
      EXPECT_EQ(bms, source);
    }
  });
}

// Main's bitmaps are whole, or the roll-over that goes on would leave them wrong.
TEST_F(OneClosedPack, TheConversionCompletesMainWhereTheBackupWillNotOpen) {
  Run([&] {
    // Pack 1 is being converted, and its odd number puts it in the files ending in 1.
    for (const std::string file : {"user1.bms", "ualert1.bms"}) {
      SCOPED_TRACE(file);
      {
        const Interception disk({{.call = Call::Open, .file = "backup/" + file, .lasting = true}});
        EXPECT_EQ(Convert_UserBMS(), -108);
      }
      const std::string converted = File_Text(site_.Main() / file);
      EXPECT_EQ(Convert_UserBMS(), 0);
      // A plain comparison keeps the files' contents out of a failure message.
      EXPECT_TRUE(File_Text(site_.Main() / file) == converted);
    }
  });
}

TEST_F(OneClosedPack, TheConversionReportsItsWorkAndWritesOnlyTheViewsInUse) {
  Run([&] {
    Define_Views();
    const Interception disk;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Convert_UserBMS(), 0);
    // 12 feeds are denied and 6 profiles listed among the 256 users.
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                ContainsRegex(R"(^Convert_UserBMS\[knt_bm=280, knt_gen=518] \([0-9]+ secs\))"
                              "\n.*knt_bm=542, knt_gen=518.*\n.*knt_bm=547,.*\n.*knt_bm=549,"));
    EXPECT_EQ(std::ranges::count_if(disk.Trace(), [](auto& c) { return c.Is_On("cview1.bms"); }),
              2);
    // A count of 0 would say that the view has no story in pack 2, which is not the same as not
    // knowing.
    EXPECT_EQ(Cview_Table.records[VIEW].sums[2].count, NOT_COMPUTED);
  });
}

}  // namespace
}  // namespace karvelon::test

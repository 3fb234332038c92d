/*
 * Checks how the feed, rights and profile tables get from their map files into the global tables
 * and back, and what is derived from them on the way. The fixture writes sample tables into a
 * sandbox; the tests then damage, remove or replace those files and compare return codes, globals
 * and log lines. FeedIdMap, UserBMF and ProfileMap are global to the process and the writers store
 * what they hold, so a test sets them before it writes.
 */
#include "bitmaps/user_maps.h"

#include <gmock/gmock.h>

#include <numeric>

#include "platform/shared_segments.h"
#include "storage/status.h"
#include "support/faults/faults.h"
#include "support/installation/service.h"
#include "support/sandbox.h"

namespace karvelon::test {
namespace {

using testing::HasSubstr;

class UserMaps : public testing::Test {
 protected:
  UserMaps() { Make_Map_Files(sandbox_.Dir(), maps_); }

  // Removes the log after reading it, so each expectation sees only what was logged since the last
  // call. Without a log it returns an empty string.
  static std::string Take_Log() {
    std::string log = fs::exists("DB.LOG") ? File_Text("DB.LOG") : "";
    fs::remove("DB.LOG");
    return log;
  }

  const Sandbox sandbox_;
  User_Maps maps_ = Sample_Maps();
};

TEST_F(UserMaps, OnlyAPrimaryThatWillNotOpenSendsTheReaderToTheSecondFile) {
  fs::rename("userdat.db", "userdat2.db");
  EXPECT_EQ(Fread_UserFeed(), 0);
  EXPECT_EQ(FeedIdMap, maps_.feeds);
  EXPECT_EQ(UserBMF, maps_.rights);
  EXPECT_THAT(Take_Log(),
              HasSubstr("--WARNING--  Cannot Open primary Userfeed file for read, using backup"));

  // FeedIdMap comes first in the file: 31 bytes end inside it, 1055 inside UserBMF. The whole
  // userdat2.db is still there, but a primary that opens and proves short gives -4 instead of
  // falling back.
  for (const auto& [size, table] : {std::pair{31, "FeedIdMap"}, std::pair{1055, "UserBMF"}}) {
    Put_File("userdat.db", std::string(size, '\1'));
    EXPECT_EQ(Fread_UserFeed(), -4);
    EXPECT_THAT(Take_Log(),
                HasSubstr(std::string("--ERROR--  Cannot read ") + table + " from UserFeed file"));
  }

  fs::remove("userprf.db");
  EXPECT_EQ(Fread_UserPrf(), -8);
  EXPECT_THAT(Take_Log(),
              HasSubstr("--Warning--  Cannot Open backup UserPrf file for read, using CM copy"));
}

TEST_F(UserMaps, AnUnreadableMapNeedsTheSharedCopy) {
  fs::resize_file("userdat.db", 40);
  fs::remove("userprf.db");
  In_Own_Process([&] {
    EXPECT_EQ(Load_User_Feeds(), -1);
    EXPECT_EQ(db_errno, -4);
    EXPECT_EQ(Load_User_Profiles(), -1);
    EXPECT_EQ(db_errno, -8);

    // This feed is changed in the shared copy alone, so finding 77 later proves that the tables
    // did not come from the file.
    maps_.feeds[0] = 77;
    Make_Shared_Segments(sandbox_.Dir() / "shm", maps_);
    ASSERT_EQ(Attach_Bmf_Views(), 0);
    EXPECT_EQ(Load_User_Feeds(), -1) << "the rights are still missing";
    ASSERT_EQ(Attach_User_Bmf_Any(), 0);
    EXPECT_EQ(Load_User_Feeds(), 0);
    EXPECT_EQ(Load_User_Profiles(), 0);
    EXPECT_EQ(FeedIdMap, maps_.feeds);
    EXPECT_EQ(UserBMF, maps_.rights);
    EXPECT_EQ(ProfileMap, maps_.owners);
    EXPECT_EQ(Feed_Code_Names[77], "F77");
  });
}

TEST_F(UserMaps, DerivesTheSlotsOfFeedsAndTheListsOfUsers) {
  // Feed code in two slots, 1 and 20: the higher slot wins.
  maps_.feeds[20] = maps_.feeds[1];
  // Profiles 100 to 119 are more than one user's list holds. The list takes the lowest numbers,
  // while ProfileMap still names user 9 as the owner of 119.
  std::fill_n(&maps_.owners[100], 20, 9);
  maps_.owners[5] = MAX_USERS;
  Make_Map_Files(sandbox_.Dir(), maps_);
  ASSERT_EQ(Load_User_Feeds(), 0);
  ASSERT_EQ(Load_User_Profiles(), 0);

  EXPECT_EQ(Feed_Slot_Map[maps_.feeds[1]], 20);
  EXPECT_EQ(Feed_Slot_Map[0], NO_FEED_SLOT);
  EXPECT_EQ(ProfileMap[5], NONE);
  std::array<u16, PROFILES_PER_USER> listed;
  std::iota(listed.begin(), listed.end(), 100);
  EXPECT_EQ(User_Prf_List[9], listed);
  EXPECT_EQ(ProfileMap[119], 9);

  // Profile 119 was never listed, so unmapping it leaves the list alone. Unmapping 103 frees place
  // 3 (103 - 100), and 700 takes that place without moving the others.
  Unmap_Profile(119);
  Unmap_Profile(103);
  Map_Profile(9, 700);
  listed[3] = 700;
  EXPECT_EQ(User_Prf_List[9], listed);
}

// Fails each call of a write in turn, and kills the process at each, from both states in which only
// one file exists.
TEST_F(UserMaps, AWholeVersionSurvivesWhateverStrikesAWrite) {
  ASSERT_EQ(Fread_UserFeed(), 0);
  const std::string old_version = File_Text("userdat.db");
  // The first feed and the last user's rights change, so the two versions differ in both tables.
  FeedIdMap[0] = 77;
  UserBMF[255] = 77;
  const std::string new_version = Stored_Form(FeedIdMap) + Stored_Form(UserBMF);

  for (const char* only_file : {"userdat.db", "userdat2.db"}) {
    const auto reset = [&] {
      fs::remove("userdat.db");
      fs::remove("userdat2.db");
      Put_File(only_file, old_version);
    };
    reset();
    const Call_Trace trace = [] {
      const Interception disk;
      EXPECT_EQ(Fwrite_UserFeed(), 0);
      return disk.Trace();
    }();
    EXPECT_EQ(File_Text("userdat.db"), new_version);
    EXPECT_FALSE(fs::exists("userdat2.db"));
    // The search runs backwards, and base() of a reverse iterator points one past the element
    // found: the call right after the last write, which must be the sync.
    const auto last_write =
        std::ranges::find(trace.rbegin(), trace.rend(), Call::Write, &Traced_Call::call);
    EXPECT_EQ(last_write.base()->call, Call::Sync);

    for (size_t i = 0; i < trace.size(); ++i) {
      for (const Effect effect : {Effect::Fail, Effect::Signal}) {
        SCOPED_TRACE(testing::Message() << only_file << ": " << trace[i]);
        // Fault_At picks call i of the recorded trace, so each run must start from the same files
        // as that trace.
        reset();
        Take_Log();
        const int status = Exit_Status_Of([&] {
          const Interception disk({Fault_At(trace, i, effect)});
          if (Fwrite_UserFeed() == 0) {
            EXPECT_EQ(File_Text("userdat.db"), new_version);
          } else {
            EXPECT_THAT(Take_Log(), HasSubstr("--ERROR--  Cannot "));
            EXPECT_FALSE(fs::exists("userdat.db") && fs::exists("userdat2.db"));
          }
        });
        EXPECT_EQ(status, effect == Effect::Fail ? 0 : 128 + SIGKILL);
        // Takes the file that the reader would take: a kill may leave both, and then the primary
        // counts.
        EXPECT_THAT(File_Text(fs::exists("userdat.db") ? "userdat.db" : "userdat2.db"),
                    testing::AnyOf(old_version, new_version));
      }
    }
  }
}

TEST_F(UserMaps, AFailedWriteSaysWhy) {
  const std::tuple<Call, int, const char*> cases[] = {
      {Call::Open, -8, "Cannot Open UserPrf file for write"},
      {Call::Write, -5, "Cannot write ProfileMap to UserPrf file"},
      {Call::Sync, -5, "Cannot write ProfileMap to UserPrf file"},
      {Call::Close, -5, "Cannot write ProfileMap to UserPrf file"},
      {Call::Rename, -5, "Cannot write ProfileMap to UserPrf file"},
  };
  // Differs from the stored owners, so the comparison below shows that a failed write left
  // userprf.db untouched.
  ProfileMap.fill(3);
  for (const auto& [call, rc, message] : cases) {
    const Interception disk({{call, "userprf2.db"}});
    EXPECT_EQ(Fwrite_UserPrf(), rc);
    EXPECT_THAT(Take_Log(), HasSubstr(message));
    EXPECT_EQ(File_Text("userprf.db"), Stored_Form(maps_.owners));
  }
}

}  // namespace
}  // namespace karvelon::test

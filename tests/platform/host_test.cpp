/*
 * Checks the host layer against real files, threads and processes by looking at results that
 * callers can observe. Tests that touch files begin with a Sandbox, and their relative names
 * resolve inside it. Interception injects failures while it is in scope; a fault not marked
 * lasting is spent by one matching call, so the same operation can succeed right afterwards.
 * Closing standard output and lowering the file limit happen in In_Own_Process, which keeps the
 * test runner's own state intact.
 */
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <thread>

#include "platform/db_time.h"
#include "platform/host/console.h"
#include "platform/host/disk.h"
#include "platform/host/path.h"
#include "platform/host/process.h"
#include "platform/host/sync.h"
#include "platform/log.h"
#include "platform/outcome.h"
#include "support/faults/faults.h"

namespace karvelon::test {
namespace {

using testing::EndsWith;
using testing::MatchesRegex;

TEST(Paths, OnlyDrivePathsIgnoreCase) {
  const Sandbox box;
  fs::create_directories("drives/d/Db");
  Put_File("drives/d/Db/np0", "");
  // A drive path takes the spelling found on disk, so DB\NP0 becomes Db/np0, while a last part
  // that does not exist yet, like New, keeps the caller's case.
  EXPECT_EQ(Host_Path("D:\\DB\\NP0"), box / "drives/d/Db/np0");
  EXPECT_EQ(Host_Path("d:/db/New"), box / "drives/d/Db/New");
  EXPECT_TRUE(Path_Exists("drives\\d\\Db\\np0"));
  EXPECT_FALSE(Path_Exists("drives/d/DB/np0"));
  EXPECT_FALSE(Path_Exists("E:\\DB"));
  ::unsetenv("KARVELON_DRIVES");
  EXPECT_FALSE(Path_Exists("D:\\"));
}

TEST(Files, ATransferMovesTheWholeBlockOrFails) {
  const Sandbox box;
  // A partial transfer or EINTR must be carried on inside the call; EIO and a transfer cut short
  // must come back as failure.
  const std::vector<std::tuple<Effect, int, bool>> cases{{Effect::Partial, 0, true},
                                                         {Effect::Fail, EINTR, true},
                                                         {Effect::Fail, EIO, false},
                                                         {Effect::Cut_Short, 0, false}};
  constexpr u64 FAR_OFFSET = 5ULL << 30;
  const std::string block = "0123456789";
  for (const auto& [effect, error, succeeds] : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(effect) << ' ' << error);
    Put_File("data", "");
    const File file("data", Open_Mode::Update);
    const Interception disk({{.call = Call::Write, .effect = effect, .error = error},
                             {.call = Call::Read, .effect = effect, .error = error}});
    EXPECT_EQ(Fwrite(file, Bytes_Of(block), FAR_OFFSET), succeeds);
    // The failed write used up its fault, so this one stores the block that the read below needs.
    if (!succeeds) {
      ASSERT_TRUE(Fwrite(file, Bytes_Of(block), FAR_OFFSET));
    }
    std::string back(block.size(), ' ');
    EXPECT_EQ(Fread(file, Bytes_Of(back), FAR_OFFSET), succeeds);
    EXPECT_EQ(back == block, succeeds);
    // One byte further on, 9 of the 10 bytes remain before the end of the file, and a short read
    // counts as failure.
    EXPECT_FALSE(Fread(file, Bytes_Of(back), FAR_OFFSET + 1));
  }
}

TEST(Files, AClosedConsoleNeverPrintsIntoAFile) {
  const Sandbox box;
  In_Own_Process([] {
    ::close(STDOUT_FILENO);
    // Opening takes the lowest free descriptor, which is now that of standard output, so a Print
    // that trusted the number would write into this file.
    const File file("data", Open_Mode::Create);
    Print("progress");
  });
  EXPECT_EQ(File_Text("data"), "");
}

TEST(Disk, FreeSpaceSaturatesAndIsZeroWhenUnknown) {
  const Sandbox box;
  struct statvfs drive {};
  ASSERT_EQ(::statvfs(".", &drive), 0);
  // The cap 0xFFFFFE00 is 2^32 - 512, the largest multiple of 512 that fits in 32 bits.
  const double expected = std::min(1.0 * drive.f_bavail * drive.f_frsize, 1.0 * 0xFFFFFE00);
  // Other tests write to the same drive.
  EXPECT_NEAR(Disk_Free_Bytes("."), expected, expected / 10);
  EXPECT_EQ(Disk_Free_Bytes(".") % 512, 0U);
  EXPECT_EQ(Disk_Free_Bytes("absent"), 0U);
}

TEST(Disk, EmptyingSparesSubdirectoriesLinkTargetsAndTheKeptFile) {
  const Sandbox box;
  const fs::path db = "drives/d/db";
  fs::create_directories(db / "sub");
  fs::create_directory("elsewhere");
  for (const char* name : {"np0", ".hidden", "DATA.DIR", "sub/inner"}) Put_File(db / name, "x");
  Put_File("elsewhere/file", "x");
  fs::create_symlink(box / "elsewhere", db / "directory_link");
  fs::create_symlink(box / "elsewhere/file", db / "file_link");
  fs::create_symlink("nowhere", db / "dead_link");
  {
    const Interception disk({{.call = Call::Remove, .file = "np0"}});
    EXPECT_FALSE(Remove_Files_In("D:\\DB", "data.dir"));
  }
  EXPECT_TRUE(Remove_Files_In("D:\\DB", "data.dir"));
  // The iterator does not follow directory links, so a link left behind would be listed itself,
  // not its target's contents.
  const std::vector<fs::path> left(fs::recursive_directory_iterator(db), {});
  EXPECT_THAT(left, testing::UnorderedElementsAre(db / "DATA.DIR", db / "sub", db / "sub/inner"));
  EXPECT_TRUE(fs::exists("elsewhere/file"));

  EXPECT_TRUE(Remove_Files_In(db.string()));
  EXPECT_FALSE(fs::exists(db / "DATA.DIR"));
  EXPECT_FALSE(Remove_Files_In("absent"));
  EXPECT_FALSE(Remove_Files_In(""));
}

TEST(Files, NeitherWaitsForAPipeNorSwallowsAHugeText) {
  const Sandbox box;
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  // Opening a pipe for reading alone normally blocks until a writer appears, so it has to be
  // refused without waiting.
  for (const Open_Mode mode : {Open_Mode::Read, Open_Mode::Update, Open_Mode::Append}) {
    EXPECT_FALSE(File("pipe", mode));
  }
  Put_File("huge", "");
  fs::resize_file("huge", u64{1} << 40);
  EXPECT_EQ(File("huge", Open_Mode::Read).Read_All(), std::nullopt);
}

TEST(Process, TheFileLimitOnlyRises) {
  In_Own_Process([] {
    // The hard limit of 300 leaves room for both cases: 50 is raised to 100, and 200 is not
    // lowered to it.
    for (const auto& [before, after] : {std::pair{50U, 100U}, {200U, 200U}}) {
      rlimit limit{.rlim_cur = before, .rlim_max = 300};
      ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
      Raise_File_Limit(100);
      ::getrlimit(RLIMIT_NOFILE, &limit);
      EXPECT_EQ(limit.rlim_cur, after);
    }
  });
}

TEST(Process, PriorityBelongsToTheThread) {
  const u16 own = Get_Thread_Priority();
  std::thread([] {
    EXPECT_EQ(Set_Thread_Priority(Priority_Class::Idle), 0);
    EXPECT_EQ(Get_Thread_Priority(), 0x0100);
  }).join();
  EXPECT_EQ(Get_Thread_Priority(), own);
}

TEST(Events, NoHandOffIsLost) {
  constexpr int ROUNDS = 2000;
  Event start;
  Event done;
  int served = 0;
  // Declared after the events and the counter, so its destructor joins the thread before they are
  // destroyed.
  const std::jthread worker([&] {
    for (int round = 1; round <= ROUNDS; ++round) {
      start.Wait();
      // Must come before done.Post, or it could wipe out the start signal of the next round.
      start.Reset();
      ++served;
      done.Post();
    }
  });
  for (int round = 1; round <= ROUNDS; ++round) {
    // Resetting after start.Post could erase an answer already given, and the wait below would
    // never end.
    done.Reset();
    start.Post();
    done.Wait();
    EXPECT_EQ(served, round);
  }
}

TEST(Time, DatabaseSecondsCountMonthsOf31Days) {
  EXPECT_EQ(Db_Time_To_Secs({0, 0, 0, 1992, 1, 1}), 2764800U);
  // The fields run hour, minute, second, year, month, day. (4 * 12 + 3) * 31 + 7 = 1588 days, or
  // 137203200 seconds, plus 32703 for 9:05:03 gives 137235903.
  EXPECT_EQ(Db_Time_To_Secs({9, 5, 3, 1996, 3, 7}), 137235903U);
  // April also counts 31 days, so one second across its real end adds a whole unused day: 86400 +
  // 1.
  EXPECT_EQ(Db_Time_To_Secs({0, 0, 0, 1996, 5, 1}) - Db_Time_To_Secs({23, 59, 59, 1996, 4, 30}),
            86401U);
}

TEST(Time, ProfilesAreStampedAndCleared) {
  const u32 before = Db_Time_To_Secs(Local_Time_Now());
  Stamp_Profile_Time(1023, true);
  Stamp_Profile_Time(1024, false);
  EXPECT_GE(Prf_Stamps[1023], before);
  EXPECT_LE(Prf_Stamps[1023], Db_Time_To_Secs(Local_Time_Now()));
  Stamp_Profile_Time(1023, false);
  EXPECT_EQ(Prf_Stamps[1023], 0xFFFFFFFF);
}

const std::string LOG_TIME =
    "[1-9][0-2]?/[0-3][0-9]/[0-9]{4} (1?[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]";

TEST(Log, LinesGoToTheFileAndTheConsole) {
  const Sandbox box;
  const auto log = [] {
    Log_Msg("banner");
    Log_Error("100%s");
  };
  const Outcome echoed(0, "----  banner\n--ERROR--  100%s\n");
  EXPECT_EQ(Outcome_Of(log), echoed);
  EXPECT_THAT(File_Text("DB.LOG"),
              MatchesRegex(LOG_TIME + " ----  banner\r\n" + LOG_TIME + " --ERROR--  100%s\r\n"));

  // The console copy must not depend on the log file being opened.
  const Interception disk({{.call = Call::Open, .file = "DB.LOG", .lasting = true}});
  EXPECT_EQ(Outcome_Of(log), echoed);
}

TEST(Log, RotatesAbove64KiB) {
  const Sandbox box;
  Put_File("DB.LAG", "older");
  Put_File("DB.LOG", std::string(65536, 'x'));
  Log_Msg("at the limit", "INFO");
  // The file held exactly 65536 bytes, which is not above the limit, so the first line was
  // appended. This direct call appends too, although the limit is now passed; the next Log_Msg
  // rotates.
  Log_Error_Direct("beyond it");
  EXPECT_EQ(File_Text("DB.LAG"), "older");

  const std::string full = File_Text("DB.LOG");
  Log_Msg("fresh", "INFO");
  EXPECT_EQ(File_Text("DB.LAG"), full);
  EXPECT_THAT(full, EndsWith("--ERROR--  beyond it\r\n"));
  EXPECT_THAT(File_Text("DB.LOG"), MatchesRegex(LOG_TIME + " --INFO--  fresh\r\n"));
}

TEST(Log, OneThatCannotBeMovedOrRemovedGoesOnGrowing) {
  const Sandbox box;
  Put_File("DB.LOG", std::string(65537, 'x'));
  const Interception disk(
      {{.call = Call::Rename, .lasting = true}, {.call = Call::Remove, .lasting = true}});
  Log_Error("kept");
  EXPECT_THAT(File_Text("DB.LOG").substr(65536),
              MatchesRegex("x" + LOG_TIME + " --ERROR--  kept\r\n"));
}

}  // namespace
}  // namespace karvelon::test

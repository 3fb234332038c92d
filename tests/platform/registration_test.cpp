/*
 * Checks how a process registers in a slot of a shared table, which other segments it attaches,
 * and what ends it when one is missing or the slot is taken. The segments are files under shm,
 * which the tests read and change from outside. Registering lasts until the process ends and may
 * end it, so each attempt runs in a process of its own, and the test then looks at its exit
 * status, its output and the slot it left.
 */
#include "platform/registration.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <termios.h>

#include <csignal>

#include "platform/host/process.h"
#include "platform/outcome.h"
#include "platform/shared_segments.h"

namespace karvelon::test {
namespace {

const std::string POPUP = "This Program is Running in another Session\r\nHIT Any Key ";
const std::string CALL_SUPPORT = "Please Contact Karvelon's support personnel\n";
constexpr u32 OTHER_PID = 0x7FFFFFF0;  // of no process
const Outcome QUIET(0, "");

// The service's segments, each exactly as long as it must be.
class Registration : public testing::Test {
 protected:
  // The members are made before this body runs, so the sandbox is already in place when the
  // segments are written.
  Registration() { Make_Segments(); }

  static void Make_Segments() {
    Put_File("shm/KVPID20", std::string(64, '\0'));
    Put_File("shm/KVBMF20", std::string(0x1044, '\0'));
    Put_File("shm/USERBMF", std::string(0x800, '\0'));
    Put_File("shm/USERBMPID", std::string(0x1000, '\0'));
  }
  // The slot of MAINTENANCE_APP is the four bytes at 12 and holds a process id, or 0 when it is
  // free.
  static u32 Slot() { return Peek<u32>("shm/KVPID20", 12); }
  static void Put_Slot(u32 pid) { Poke("shm/KVPID20", 12, pid); }
  static void Register() {
    EXPECT_EQ(Process_Registration(MAINTENANCE_APP), 0);
    EXPECT_EQ(Slot(), Get_Pid_Info().process);
  }

  Sandbox box_;
};

TEST_F(Registration, TheSlotIsHeldUntilTheProcessEndsWhicheverWay) {
  struct Case {
    void (*end)();
    // Given to Process_Registration, this becomes the exit status after a signal; -1 shows as 255,
    // since a status has eight bits.
    int signal_exit_code;
    int status;
  };
  const std::vector<Case> cases{
      {[] { End_Process(1); }, 0, 1},        {[] { std::exit(3); }, 0, 3},
      {[] { std::raise(SIGINT); }, 0, 0},    {[] { std::raise(SIGTERM); }, 0, 0},
      {[] { std::raise(SIGINT); }, -1, 255}, {[] { std::raise(SIGTERM); }, -1, 255}};
  for (const Case& way : cases) {
    const auto run = [&] {
      Process_Registration(MAINTENANCE_APP, way.signal_exit_code);
      // Should the slot not hold this process, the failure is printed to the captured output,
      // which then differs from the expected empty text.
      if (Slot() == Get_Pid_Info().process) way.end();
      FAIL() << "not registered, or still running";
    };
    EXPECT_EQ(Outcome_Of(run), Outcome(way.status, ""));
    EXPECT_EQ(Slot(), 0U);
  }
}

TEST_F(Registration, WithoutATableNothingIsAttachedOrCaught) {
  // With no table there is nothing to register in: the call returns 2, the lookups give their
  // defaults, and SIGTERM still has its default action, so the process dies of it instead of
  // leaving through a handler.
  fs::remove("shm/KVPID20");
  const auto run = [] {
    ASSERT_EQ(Process_Registration(MAINTENANCE_APP), 2);
    ASSERT_TRUE(Bmf_Seg_Base.empty() && Shared_UserBMF.empty() && Shared_ProfileMap.empty());
    ASSERT_EQ(Find_Feed_Code_Index(0), 0xFF);
    ASSERT_EQ(Highest_Feed_Code(1), 0);
    Load_Feed_Code_Names();
    std::raise(SIGTERM);
  };
  EXPECT_EQ(Outcome_Of(run), Outcome(128 + SIGTERM, ""));
  EXPECT_FALSE(fs::exists("shm/KVPID20"));
}

TEST_F(Registration, AMissingOrShortSegmentEndsTheProcess) {
  const std::string feeds = "Process Registration Error -- News Feeds Initializaton";
  const std::string users =
      "Process Registration Error -- User Profile and Authorization Initialization";
  const std::vector<std::tuple<fs::path, bool, Outcome>> cases{
      {"shm/KVPID20", true, {4, "Process Registration Error (487)\n" + CALL_SUPPORT}},
      {"shm/KVBMF20", false, {5, feeds + "(2)\n" + CALL_SUPPORT}},
      {"shm/KVBMF20", true, {5, feeds + "(487)\n" + CALL_SUPPORT}},
      {"shm/USERBMF", false, {7, users + "(2)\n"}},
      {"shm/USERBMF", true, {7, users + "(487)\n"}},
      {"shm/USERBMPID", true, {7, users + "(487)\n"}}};
  // A segment one byte short gives 487 and a missing one 2. KVPID20 cut to 63 bytes still has the
  // slot at 12 to 15, so the check of the slot holds for it too.
  for (const auto& [segment, exists, outcome] : cases) {
    Make_Segments();
    fs::resize_file(segment, fs::file_size(segment) - 1);
    if (!exists) fs::remove(segment);
    EXPECT_EQ(Outcome_Of(Register), outcome);
    EXPECT_EQ(Slot(), 0U);
  }
}

TEST_F(Registration, OnlyF1OverrulesATakenSlot) {
  // The first three are the sequences that terminals send for F1. The last one fails because its
  // first key is x: an F1 that comes later does not count.
  const std::vector<std::pair<std::string, bool>> keys{
      {"\033OP", true}, {"\033[11~", true},   {"\033[[A", true}, {"", false},  {"\n", false},
      {"\033", false},  {"\033[1;2P", false}, {"\033OQ", false}, {";", false}, {"x\033OP", false}};
  for (const auto& [key, goes_on] : keys) {
    // A taken slot is one that is not zero: OTHER_PID belongs to no process and still brings up
    // the question.
    Put_Slot(OTHER_PID);
    EXPECT_EQ(Outcome_Of(Register, key), Outcome(goes_on ? 0 : 6, POPUP)) << key;
    EXPECT_EQ(Slot() == OTHER_PID, !goes_on);
  }
  // A process that finds its own id in the slot is not asked. The slot must be cleared first,
  // because the last key above left OTHER_PID in it.
  const auto twice = [] {
    Register();
    Register();
  };
  Put_Slot(0);
  EXPECT_EQ(Outcome_Of(twice), QUIET);
}

TEST_F(Registration, ATerminalAnswersWithoutEnterAndIsLeftAsItWas) {
  // A pseudo-terminal stands in for the keyboard. The key is sent without a line end, which a
  // terminal in its usual line mode would hold back, so the read succeeds only if that mode is
  // switched off meanwhile.
  const int keyboard = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_TRUE(keyboard >= 0 && ::unlockpt(keyboard) == 0);
  const int terminal = ::open(::ptsname(keyboard), O_RDWR | O_NOCTTY);
  const auto modes = [&] {
    termios settings{};
    ::tcgetattr(terminal, &settings);
    return settings.c_lflag;
  };
  const tcflag_t former = modes();
  for (const auto& [key, status] : {std::pair{"\033OP", 0}, {"\033", 6}}) {
    Put_Slot(OTHER_PID);
    ASSERT_GT(::write(keyboard, key, std::strlen(key)), 0);
    // Outcome_Of has already put a file on standard input, so the terminal has to replace it
    // inside the new process.
    const auto run = [&] {
      ::dup2(terminal, STDIN_FILENO);
      Register();
    };
    EXPECT_EQ(Outcome_Of(run), Outcome(status, POPUP));
    EXPECT_EQ(modes(), former);
  }
  ::close(terminal);
  ::close(keyboard);
}

TEST_F(Registration, TheViewsShowTheLiveTables) {
  In_Own_Process([] {
    Register();
    // These changes are made after registering, so the views can show them only if they are
    // mappings of the segments and not copies.
    Patch_File("shm/KVBMF20", 3, "\x0B\x01\x02\x03\x0B");
    Poke<u8>("shm/KVBMF20", 31, 200);
    Poke<u8>("shm/KVBMF20", 32 + 31, 77);
    Poke<u32>("shm/USERBMF", 0x400 + 255 * 4, 0x12345678);
    Poke<u16>("shm/USERBMPID", 0x800 + 1023 * 2, 42);
    EXPECT_EQ(Live_FeedIdMap.back(), 77);
    EXPECT_EQ(Shared_UserBMF.back(), 0x12345678U);
    EXPECT_EQ(Shared_ProfileMap.back(), 42);

    // Code 11 stands at 3 and at 7, and the first place counts. Code 200 at 31 gives bit 31, while
    // 77 lies at 63, beyond the 32 codes that have a bit. Bits 0 and 5 stand for the codes 0 and
    // 2, so the highest is 2.
    EXPECT_EQ(Find_Feed_Code_Index(11), 3);
    EXPECT_EQ(Set_Feed_Bit(200), 0x80000000);
    EXPECT_EQ(Set_Feed_Bit(77), 0U);
    EXPECT_EQ(Highest_Feed_Code(0b100001), 2);
    EXPECT_EQ(Highest_Feed_Code(0), 0);
  });
}

TEST_F(Registration, FeedNamesMustLieInsideTheSegment) {
  Patch_File("shm/KVBMF20", 0, "codes");
  Patch_File("shm/KVBMF20", 0x1044, std::string_view("AB\0open", 7));
  // Entries 1 to 3 of the names' table; the low half of each is an offset in the segment, which
  // now ends at 0x104B. 0x1044 leads to AB, 0x1047 to a text with no terminating zero before the
  // end, and 0x104B to the end itself. Entry 0 is zero and must not yield the text at offset 0.
  Poke("shm/KVBMF20", 0x844 + 4, std::array<u32, 3>{0x00AF1044, 0x00AF1047, 0x00AF104B});
  In_Own_Process([] {
    Register();
    Load_Feed_Code_Names();
    EXPECT_THAT(std::span(Feed_Code_Names).first(4), testing::ElementsAre("", "AB", "", ""));
  });
}

TEST_F(Registration, BlocksAreGivenToTheRegisteredProcess) {
  In_Own_Process([] {
    u32 pid = 0;
    Block_Handle block = NO_BLOCK;
    Block_Handle given = NO_BLOCK;
    EXPECT_EQ(Get_Registered_Pid(17, pid), 87);
    EXPECT_EQ(Give_Shared_Seg(8, MAINTENANCE_APP, block, given), 303);
    EXPECT_EQ(Free_Seg(block), 0);
    Put_Slot(OTHER_PID);
    EXPECT_EQ(Give_Shared_Seg(8, MAINTENANCE_APP, block, given), 303);
    EXPECT_EQ(block, NO_BLOCK);

    // The outer process takes the slot, and an inner one allocates a block, gives it away and
    // frees its own hold. The handle travels through a file, and the memory must outlive the
    // giver.
    Put_Slot(Get_Pid_Info().process);
    In_Own_Process([&] {
      ASSERT_EQ(Give_Shared_Seg(8, MAINTENANCE_APP, block, given), 0);
      Block_Bytes(block).back() = 42;
      EXPECT_EQ(Free_Seg(block), 0);
      Put_File("handle", Stored_Form(given));
    });
    given = Peek<Block_Handle>("handle", 0);
    EXPECT_THAT(Block_Bytes(given), testing::ElementsAre(0, 0, 0, 0, 0, 0, 0, 42));
    EXPECT_EQ(Free_Seg(given), 0);
    // Just the four segments of the fixture are left, so the blocks leave no files behind.
    EXPECT_EQ(std::distance(fs::directory_iterator("shm"), {}), 4);
  });
}

TEST_F(Registration, TheParentWordIsZeroUnlessPublishedWhole) {
  EXPECT_EQ(Get_Db_Parent(), 0);
  // The word is read low byte first, and one byte alone counts as not yet published.
  for (const auto& [content, word] : {std::pair{"", 0}, {"\x01", 0}, {"\x01\x02", 0x0201}}) {
    Put_File("shm/dbparent.mem", content);
    EXPECT_EQ(Get_Db_Parent(), word);
  }
}

}  // namespace
}  // namespace karvelon::test

#include <gmock/gmock.h>

#include <future>
#include <latch>
#include <thread>

#include "storage/files/config.h"
#include "storage/files/file_set.h"
#include "storage/files/transfer.h"
#include "storage/query_gate.h"
#include "storage/status.h"
#include "support/faults/faults.h"
#include "support/installation/installation.h"
#include "support/sandbox.h"

namespace karvelon::test {
namespace {

std::string Lines(int count, size_t length = 10) {
  std::string text;
  while (count-- > 0) text.append(length, 'x').append("\r\n");
  return text;
}

TEST(File_Set, TakesTheDirectoriesThatDataDirLists) {
  const Sandbox box;
  const std::pair<std::string, size_t> cases[]{
      {"", 1},
      {"\r\nab\r\n\n/abc", 1},
      {"abc\r\n", 2},
      {Lines(1, 66), 2},
      {Lines(7), 8},
      // Refused.
      {Lines(8), 0},
      {Lines(1, 67), 0},
      {"/bare\n", 0},
      {"/last", 0},
  };
  Put_File("KARVELON.INI", "[DB]\r\nNPDIR=" + box.Dir().string() + "\r\n");
  for (const auto& [text, directories] : cases) {
    Put_File("data.dir", text);
    const int rc = Init_Db_Dirs();
    EXPECT_EQ(rc == 0 ? Db_Dirs[MAIN_DB].size() : 0, directories) << text;
    EXPECT_TRUE(rc == 0 || db_errno == -10);
  }
  EXPECT_FALSE(Backup_On);
  EXPECT_FALSE(Db_Fopen(NP0, Open_Mode::Read, BACKUP_DB));
}

TEST(Config, CountsOptionLettersFromTheSixthCharacter) {
  const Sandbox box;
  const std::tuple<const char*, bool, bool> cases[]{
      {"3PT", false, false}, {"1234TP", true, false}, {"3    pT", false, true}};
  for (const auto& [value, p, t] : cases) {
    Put_File("KARVELON.INI", std::string("[DB]\r\nCOMPOPTIONS=") + value + "\r\n");
    Read_Comp_Options();
    EXPECT_EQ(std::tie(Comp_Enabled, Comp_Option_P, Comp_Option_T), std::tuple(true, p, t))
        << value;
  }
}

TEST(Config, ReadsWhatItWrote) {
  const Sandbox box;
  DB_CONFIG = {CONFIG_VERSION, 128};
  ASSERT_EQ(Write_Config_Np(), 0);
  EXPECT_EQ(File_Text("config.np"), std::string("\x07\x80\x00", 3));
  Clear_Config_Rec();
  EXPECT_EQ(Read_Config_Np(), 0);
  EXPECT_EQ(DB_CONFIG.npacks + 0, 128);
}

// Their files, as a program that has the databases to itself opens them.
void Open_Both_Databases() {
  ASSERT_EQ(Init_Db_Dirs(), 0);
  ASSERT_EQ(Locate_Db_Files(MAIN_DB) + Locate_Db_Files(BACKUP_DB), 0);
  ASSERT_EQ(Open_Db_Files(Open_Mode::Update, true), 0);
}

TEST(Mirror, IsNeverAheadOfMainAndFreesItsLock) {
  const Sandbox box;
  const Installation site(box.Dir());
  ASSERT_NO_FATAL_FAILURE(Open_Both_Databases());
  const struct {
    Copies copies;
    std::vector<Fault> faults;
    int rc;
    bool in_main, in_backup;
  } cases[]{
      {Copies::Main, {}, 0, true, false},
      {Copies::Main_Unlocked, {}, 0, true, false},
      {Copies::Both_Unlocked, {}, 0, true, true},
      {Copies::Both, {}, 0, true, true},
      {Copies::Backup, {}, 0, false, true},
      {Copies::Both, {{Call::Write, "main/alert1.np", 2}}, -5, false, false},
      {Copies::Both, {{Call::Open, "backup/alert1.np"}}, -108, true, false},
      {Copies::Both, {{Call::Write, "backup/alert1.np", 2}}, -105, true, false},
  };
  std::string block(65537, 'a');
  for (const auto& [copies, faults, rc, in_main, in_backup] : cases) {
    std::ranges::fill(block, block[0] + 1);
    const Interception disk(faults);
    EXPECT_EQ(Write_Region(PROFILE_SETS.Bitmaps(3), Bytes_Of(block), copies), rc);
    EXPECT_EQ(File_Text("main/alert1.np", 1048576, block.size()) == block, in_main);
    EXPECT_EQ(File_Text("backup/alert1.np", 1048576, block.size()) == block, in_backup);
    EXPECT_TRUE(std::async([] {
                  return std::unique_lock(Backup_Sem, std::try_to_lock).owns_lock();
                }).get());
  }
}

// A file whose sync failed is synced by the next sync of its copy, though nothing was written to it
// since; a file that is in step is left alone.
TEST(Mirror, SyncsAFileAgainOnceItsSyncHasFailed) {
  const Sandbox box;
  const Installation site(box.Dir());
  ASSERT_NO_FATAL_FAILURE(Open_Both_Databases());
  Sync_Marks = true;
  const std::string block(100, 'a');
  const auto syncs_of = [](const Interception& disk) {
    return std::ranges::count_if(disk.Trace(), [](const Traced_Call& call) {
      return call.call == Call::Sync && call.Is_On("main/alert1.np");
    });
  };
  ASSERT_EQ(Write_Region(PROFILE_SETS.Bitmaps(3), Bytes_Of(block), Copy::Main), 0);
  {
    const Interception disk({{Call::Sync, "main/alert1.np"}});
    EXPECT_EQ(Sync_Copy(Copy::Main), -5);
  }
  for (const int expected : {1, 0}) {
    const Interception disk;
    EXPECT_EQ(Sync_Copy(Copy::Main), 0);
    EXPECT_EQ(syncs_of(disk), expected);
  }
  Sync_Marks = false;
}

TEST(Gate, AdmitsSeventeenQueriesAndClosesOnlyWhenAllHaveLeft) {
  std::atomic<int> inside = 0;
  std::latch crowd(17);
  Event go_on;
  std::vector<std::jthread> queries;
  for (int i = 0; i < 40; ++i) {
    queries.emplace_back([&] {
      const Gate_Pass pass(Gate_Pass::BACKGROUND_QUERY);
      const int count = ++inside;
      EXPECT_LE(count, 17);
      if (!go_on.Is_Posted() && count <= 17) crowd.count_down();
      go_on.Wait();
      const Gate_Pass nested(Gate_Pass::BACKGROUND_QUERY);
      --inside;
    });
  }
  crowd.wait();
  { const Gate_Pass foreground; }
  go_on.Post();
  const Closed_Gate closed;
  const Gate_Pass own;
  EXPECT_EQ(inside, 0);
}

}  // namespace
}  // namespace karvelon::test

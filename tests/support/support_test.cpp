// Every other test trusts the checker and the faults, so they are shown to bite.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/host/file.h"
#include "support/checker/check.h"
#include "support/checker/raw_database.h"
#include "support/faults/faults.h"
#include "support/sandbox.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

using ::testing::Contains;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The undamaged database must pass first, so that each finding below can be put down to the one
// byte changed before it.
TEST(Checker, GivesBackWhatWasStoredAndNoticesAChangedByte) {
  const Sandbox sandbox;
  const Installation site(sandbox.Dir());
  // At 60 to a pack, 100 stories need more than one, so the checks also cover a rollover.
  const std::vector<Story> stories = Generate_Stories(100, {.per_pack = 60});
  const std::vector<STORY_ID> ids = Fill(site, stories);

  ASSERT_THAT(Check(site.Main()), IsEmpty());
  const std::vector<Raw_Story> stored = Raw_Database(site.Main()).Stories();
  // Stops the test on a mismatch, since the loop indexes `stored` by the positions in `stories`.
  ASSERT_EQ(stored.size(), stories.size());
  for (size_t i = 0; i < stories.size(); ++i) {
    EXPECT_EQ(stored[i].id, ids[i]);
    EXPECT_EQ(stored[i].text, Expected_Text(stories[i]));
  }

  const struct {
    const char* file;
    u64 offset;
    // A regular expression, so "not sorted|missing" accepts either wording.
    const char* finding;
  } damages[] = {
      {"header.np", 0, "being saved"},   {"header.np", 0x12, "block"},
      {"np0", 2596866, "length"},        {"time.idx", 0, "minute table"},
      {"name.idx", 4, "name index"},     {"subj.idx", 1, "subject"},
      {"date.idx", 1, "symbol"},         {"lgdict.np", 0x9CC02 + 1, "not sorted|missing"},
      {"curperm.np", 45060 + 1, "tree"}, {"src0.idx", 0, "feed"},
      {"alert1.np", 0, "profile"},       {"glob1.dic", 18, "count is not that of its packs"},
  };
  for (const auto& [file, offset, finding] : damages) {
    const u8 sound = Peek<u8>(site.Main() / file, offset);
    // Flipping one bit makes the byte differ whatever it held; 0x00 becomes 0x40 and 0x41 becomes
    // 0x01.
    Poke<u8>(site.Main() / file, offset, sound ^ 0x40);
    EXPECT_THAT(Check(site.Main()), Contains(ContainsRegex(finding))) << file;
    // Fill left the Backup a copy of Main, so it serves as the reference for what the poke
    // changed.
    EXPECT_THAT(Changed_Files(site.Main(), site.Backup()), ElementsAre(file));
    EXPECT_THAT(Changed_Ranges(site.Main() / file, site.Backup() / file),
                ElementsAre(Byte_Range{offset, offset + 1}));
    // Without this the next round would find two changed files.
    Poke(site.Main() / file, offset, sound);
  }
}

TEST(Faults, StrikeTheChosenCallAndNoOther) {
  // A process ended by a signal is reported as 128 plus the signal's number, so SIGKILL (9) gives
  // 137.
  constexpr int KILLED = 128 + SIGKILL;
  const struct {
    Effect effect;
    int status;  // 1: the write was reported as failed
    const char* left;
  } cases[] = {
      {Effect::Fail, 1, "abcd"},        {Effect::Cut_Short, 1, "abcdef"},
      {Effect::Partial, 0, "abcdefgh"}, {Effect::Signal, KILLED, "abcd"},
      {Effect::Tear, KILLED, "abcdef"},
  };
  for (const auto& [effect, status, left] : cases) {
    const Sandbox sandbox;
    // Only writes to "data" count towards `nth`. Were "metadata" counted too, the fault would
    // strike "abcd" at offset 0 instead of "efgh" at 4.
    const Interception disk({{.call = Call::Write, .file = "data", .nth = 2, .effect = effect}});
    const auto write = [](const char* name, std::string_view text, u64 offset) {
      if (offset == 0) Put_File(name, "");
      // Turns a reported failure into status 1. In the Partial case Fwrite has to write the
      // remainder itself, giving status 0 and all eight bytes.
      if (!Fwrite(File(name, Open_Mode::Update), Bytes_Of(text), offset)) std::_Exit(1);
    };
    const auto body = [&] {
      write("metadata", "other", 0);
      write("data", "abcd", 0);
      write("data", "efgh", 4);
    };
    EXPECT_EQ(Exit_Status_Of(body), status);
    EXPECT_EQ(File_Text("data"), left);

    // The trace outlives the process that made the calls, even a killed one.
    const Call_Trace trace = disk.Trace();
    const auto struck = std::ranges::find(trace, true, &Traced_Call::struck);
    ASSERT_NE(struck, trace.end());
    EXPECT_EQ(struck->offset, 4U);
    // Converts a position in the whole trace back to a count within the file, so the write to
    // "metadata" does not shift it.
    EXPECT_EQ(Fault_At(trace, struck - trace.begin()).nth, 2U);
  }
}

}  // namespace
}  // namespace karvelon::test

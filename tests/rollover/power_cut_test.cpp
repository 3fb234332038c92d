// What a power cut anywhere in a service's day leaves, through the next start, an orderly stop and
// a clean-up: every story that a save had committed, on both databases, as the checker sees them.
#include <gmock/gmock.h>

#include <sstream>

#include "format/layout.h"
#include "rollover/pack_save.h"
#include "storage/tables/cur_area.h"
#include "support/checker/check.h"
#include "support/checker/raw_database.h"
#include "support/faults/power_cut.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

// Each share is a test of its own, well inside its time limit on a busy machine. The sanitizers
// look for faults of another kind, and get a sample; the thread sanitizer's shadow of a day's
// journal is so large that only a few shares may run at once.
constexpr int SHARES = 12;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t STATES = 48;
constexpr bool EVERY_TORN_HEADER = false;
#else
constexpr size_t STATES = 480;
constexpr bool EVERY_TORN_HEADER = true;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr int SHARES_AT_WORK = 3;
#else
constexpr int SHARES_AT_WORK = SHARES;
#endif

// A ring of four that has gone round once, so that the day's roll-over enters a used pack. The day
// brings full saves, a quick save behind the second, and the roll-over.
class Power_Cut_Day : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (GetParam() >= SHARES_AT_WORK) GTEST_SKIP() << "a share of the sample's";
    In_Own_Process([&] {
      Open_Database(Opening::Service);
      for (size_t pack = 0; pack < 3; ++pack) {
        Store_Stories(std::span(stories_).subspan(pack * 30, 30));
        Roll_Over();
      }
      Store_Stories(std::span(stories_).subspan(90, 10));
      ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
    });
    Copy_Directory(site_.Main(), box_ / "before-main");
    Copy_Directory(site_.Backup(), box_ / "before-backup");

    const Interception disk({}, Journal::Writes);
    const int status = Exit_Status_Of([&] {
      Open_Database(Opening::Service);
      Store_Stories(std::span(stories_).subspan(100, 60));
      EXPECT_EQ(Save_Pack(), 0);
      // Past a multiple of the ring of records: a quick save.
      Store_Stories(std::span(stories_).subspan(160, Hdr_Ring_Size - 50));
      EXPECT_EQ(Save_Pack(), 0);
      Store_Stories(std::span(stories_).subspan(Hdr_Ring_Size + 110, 10));
      Roll_Over();
      Store_Stories(std::span(stories_).subspan(Hdr_Ring_Size + 120, 10));
      EXPECT_EQ(Save_Pack(), 0);
    });
    ASSERT_EQ(status, 0);
    Copy_Directory(site_.Main(), box_ / "day-main");
    cuts_.emplace(disk.Trace(), std::vector<Watched_Dir>{{site_.Main(), box_ / "before-main"},
                                                         {site_.Backup(), box_ / "before-backup"}});
  }

  // Where the day's roll-over begins to empty the pack that it reuses, which holds the oldest
  // stories until then.
  size_t Reuse_Begins() const {
    const Call_Trace& trace = cuts_->Trace();
    const auto reuse = std::ranges::find_if(trace, [&](const Traced_Call& call) {
      return call.call == Call::Write && call.Is_On("main/header.np") &&
             call.offset < sizeof(PACK_HDR) && call.size <= sizeof(PACK_HDR);
    });
    return static_cast<size_t>(reuse - trace.begin());
  }

  // The stories that Main's disk holds, which every later start must keep: those of the packs
  // marked complete, and of the current one those whose records and texts are on the disk as the
  // day left them, as far as the first that is not. Not those of the pack that the ring is about to
  // reuse, once the roll-over has begun to empty it.
  size_t Committed(size_t before) const {
    const Raw_Database main(site_.Main());
    const u16 current = main.Current();
    const size_t stories = main.Stories(current).size();
    const u16 reused = (current + 1) % main.Packs();
    const size_t doomed =
        before > Reuse_Begins() && reused == main.Oldest() ? main.Stories(reused).size() : 0;
    return main.Stories().size() - stories - doomed + std::max(stories, Whole_Stories(current));
  }

  size_t Whole_Stories(u16 pack) const {
    const Region np = Np_Slot(pack);
    const std::string name = Db_File_Names[np.file];
    const std::string now = File_Text(site_.Main() / name, np.offset, np.size);
    const std::string day = File_Text(fs::path(box_ / "day-main") / name, np.offset, np.size);
    const auto offset = [&](size_t story) {
      return Load<u16>(Bytes_Of(now).subspan(story * sizeof(u16), sizeof(u16)));
    };
    const auto same = [&](u64 at, size_t size) {
      return now.compare(at, size, day, at, size) == 0;
    };
    const u64 records = Records_Area(pack).offset - np.offset;
    const u64 texts = Text_Area(pack).offset - np.offset;
    size_t story = 0;
    for (u64 text = 0; story < MAX_STORIES && offset(story + 1) != 0; ++story) {
      const u16 length = static_cast<u16>(offset(story + 1) - offset(story));
      if (!same(records + story * sizeof(STORY_RECORD), sizeof(STORY_RECORD)) ||
          !same(texts + text, length) || length == 0) {
        break;
      }
      text += length;
    }
    return story;
  }

  void Expect_Day_Goes_On(const Power_Cut& cut) {
    cuts_->Rebuild(cut);
    const size_t committed = Committed(cut.before);
    In_Own_Process([] {
      Open_Database(Opening::Service);
      ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
    });
    const Raw_Database main(site_.Main());
    EXPECT_THAT(Check(site_.Main()), IsEmpty());
    EXPECT_THAT(Check(site_.Backup()), IsEmpty());
    const size_t stories = main.Stories().size();
    EXPECT_GE(stories, committed) << "committed stories lost";
    const Raw_Database backup(site_.Backup());
    for (u16 pack = 0; pack < main.Packs(); ++pack) {
      if (backup.Header(pack).Holds_Stories()) {
        EXPECT_EQ(backup.Stories(pack), main.Stories(pack)) << "pack " << pack << " of the Backup";
      }
    }

    Put_Status(site_.Main(), Whole_Ring_Request(site_.Main()));
    const Run_Result run = Run_Program(TRIMMOX);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Stories Lost = 0\n"));
    const auto [deleted, examined] = Deleted_And_Examined(run.output);
    EXPECT_EQ(examined, stories);
    EXPECT_EQ(Raw_Database(site_.Main()).Stories().size(), stories - deleted);
    EXPECT_THAT(Check(site_.Main()), IsEmpty());
    EXPECT_THAT(Check(site_.Backup()), IsEmpty());
  }

  const Sandbox box_{Sandbox_Place::Memory};  // every state is rebuilt, and both copies synced
  const Installation site_{box_.Dir(), {.packs = 4, .max_gwords = 500, .max_syms = 100}};
  const std::vector<Story> stories_ = Generate_Stories(Hdr_Ring_Size + 130, {.seed = 3});
  std::optional<Power_Cuts> cuts_;
};

TEST_P(Power_Cut_Day, LeavesEveryCommittedStoryOnBothDatabases) {
  // Every cut in a header's write, since a mark is what an open trusts.
  const std::vector<Power_Cut> states = cuts_->Sample(STATES, [](const Power_Cut& cut) {
    return EVERY_TORN_HEADER && std::ranges::any_of(cut.files, [](const auto& file) {
             return file.second.torn_end != 0 && fs::path(file.first).filename() == "header.np";
           });
  });
  for (size_t i = static_cast<size_t>(GetParam()); i < states.size(); i += SHARES_AT_WORK) {
    SCOPED_TRACE(states[i].Describe(cuts_->Trace()));
    Expect_Day_Goes_On(states[i]);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(PowerCut, Power_Cut_Day, testing::Range(0, SHARES),
                         [](const auto& share) { return "Share" + std::to_string(share.param); });

}  // namespace
}  // namespace karvelon::test

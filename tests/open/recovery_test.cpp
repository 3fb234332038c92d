// What the service's open makes of a full save or a roll-over that was cut short: it keeps every
// story that the saves before had committed, and those behind them whose record and text reached
// the disk, each as storing gave it.
#include <gmock/gmock.h>
#include <sys/mman.h>

#include <map>
#include <set>
#include <sstream>

#include "format/keys.h"
#include "format/layout.h"
#include "ingest/process_story.h"
#include "ingest/reading/story_layout.h"
#include "platform/host/ascii.h"
#include "platform/host/console.h"
#include "rollover/pack_save.h"
#include "rollover/rollover.h"
#include "storage/tables/cur_area.h"
#include "support/checker/check.h"
#include "support/checker/raw_database.h"
#include "support/faults/faults.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// A ring of three: pack 0 closed, and pack 1 current with stories that a full save committed.
constexpr u16 PACK = 1;
constexpr size_t BEFORE = 30;
constexpr u64 COUNT_AT = PACK * sizeof(PACK_HDR) + offsetof(PACK_HDR, stor);

struct Pack_Size {
  size_t committed;
  size_t later;  // stored after the save, and then saved by the operation
};

struct Operation {
  const char* name;
  int (*run)();
};
const std::array<Operation, 2> OPERATIONS{{
    {"full save", [] { return Save_Pack(); }},
    {"roll-over", Rollover_Pack},
}};

template <class Map, class Keep>
Map Filtered(const Map& map, Keep keep) {
  Map kept;
  for (const auto& [key, entries] : map) {
    auto left = entries;
    std::erase_if(left, [&](const auto& entry) { return !keep(entry); });
    if (!left.empty()) kept.emplace(key, std::move(left));
  }
  return kept;
}

// What a search of the pack finds among its first `kept` stories. A word that is the pack's own
// while it is current may be a global one once it is closed.
struct Findings {
  std::map<u16, Raw_Postings> core;
  std::map<std::string, Raw_Postings> words;
  std::map<u32, Members> symbols;
  std::map<u16, Members> subjects;
  bool operator==(const Findings&) const = default;
};

Findings Findings_Of(const Raw_Database& db, size_t kept) {
  const auto in_posting = [&](const Raw_Posting& posting) { return posting.story < kept; };
  const auto in_members = [&](u16 story) { return story < kept; };
  const Raw_Words words = db.Words(PACK);
  auto all_words = words.global;
  for (const auto& [word, postings] : words.local) all_words[word] = postings;
  return {Filtered(words.core, in_posting), Filtered(all_words, in_posting),
          Filtered(db.Symbols(PACK), in_members), Filtered(db.Subjects(PACK), in_members)};
}

// A link that the committed save found open, and that a later story joins: until the link is
// released, its stories' records do not know of it.
std::vector<Story> With_Open_Link(std::vector<Story> stories, size_t committed) {
  Story& first = stories.at(BEFORE + committed - 2);
  Story& second = stories.at(BEFORE + committed + 3);
  first.link_key = second.link_key = "OPEN";
  first.continued = second.continued = true;
  second.feed = first.feed;
  first.link_bitmap = STORY_BMS{};
  Bms_Set(*first.link_bitmap, 7);
  first.emlnm = {"EM PART", "LNM PART", "THIRD PART"};
  return stories;
}

// Of a story that only a quick save wrote, the disk has no word of whether it was temporary; and
// the links that closed after it have not been released.
Raw_Story As_Quick_Saved(Raw_Story story) {
  story.temporary = false;
  story.link_refs = {};
  story.record.clear();
  return story;
}

void Expect_Same(std::span<const Raw_Story> stories, std::span<const Raw_Story> wanted,
                 size_t committed = SIZE_MAX) {
  ASSERT_EQ(stories.size(), wanted.size());
  for (size_t story = 0; story < stories.size(); ++story) {
    const bool whole = story < committed;
    EXPECT_TRUE(whole ? stories[story] == wanted[story]
                      : As_Quick_Saved(stories[story]) == As_Quick_Saved(wanted[story]))
        << "story " << story << ", " << wanted[story].headline;
  }
}

using Story_Edit = std::vector<Story> (*)(std::vector<Story> stories);
std::vector<Story> As_Generated(std::vector<Story> stories) { return stories; }

// The databases before the operation, after it ran clean, and where it may be cut off.
class Interrupted : public testing::Test {
 protected:
  explicit Interrupted(Pack_Size size = {40, 25}, Story_Edit edit = As_Generated)
      : committed_(size.committed),
        later_(size.later),
        stories_(edit(With_Open_Link(Generate_Stories(BEFORE + committed_ + later_), committed_))) {
    In_Own_Process([&] {
      Open_Database(Opening::Service);
      Store_Stories(std::span(stories_).first(BEFORE));
      Roll_Over();
      Store_Stories(std::span(stories_).subspan(BEFORE, committed_));
      ASSERT_EQ(Save_Pack(), 0);
    });
    Keep("before");
    auto* const shared =
        ::mmap(nullptr, sizeof(size_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) throw std::bad_alloc();
    operation_begins_ = static_cast<size_t*>(shared);
  }
  ~Interrupted() override { ::munmap(operation_begins_, sizeof(size_t)); }

  // Keeps both databases under a name, and puts them back.
  void Keep(const std::string& name) const { site_.Keep(box_.Dir(), name); }
  void Put_Back(const std::string& name) const { site_.Put_Back(box_.Dir(), name); }
  void Restore() const { Put_Back("before"); }

  // In a process of its own, under the faults: the later stories, or these, then the operation.
  // Gives the process's exit status and what it did to the disk.
  std::pair<int, Call_Trace> Run(const Operation& operation, const std::vector<Fault>& faults,
                                 std::span<const Story> later = {}) {
    Restore();
    const Interception disk(faults);
    const int status = Exit_Status_Of([&] {
      Open_Database(Opening::Service);
      Store_Stories(later.empty() ? std::span(stories_).subspan(BEFORE + committed_, later_)
                                  : later);
      *operation_begins_ = disk.Calls();
      EXPECT_EQ(operation.run(), 0);
    });
    return {status, disk.Trace()};
  }

  // The writes of the operation on both databases, from a run without faults, whose database is
  // then kept as the clean one.
  std::vector<size_t> Clean_Run(const Operation& operation) {
    const auto [status, trace] = Run(operation, {});
    EXPECT_EQ(status, 0);
    clean_trace_ = trace;
    Copy_Directory(site_.Main(), box_ / "clean");
    const Findings findings = Findings_Of(Raw_Database(box_ / "clean"), committed_);
    EXPECT_TRUE(!findings.core.empty() && !findings.words.empty() && !findings.symbols.empty() &&
                !findings.subjects.empty())
        << "the committed stories have words, tickers and subjects to be found";
    return Writes_Of(trace);
  }

  // The writes of the operation on both databases.
  std::vector<size_t> Writes_Of(const Call_Trace& trace) const {
    std::vector<size_t> writes;
    for (size_t index = *operation_begins_; index < trace.size(); ++index) {
      const std::string dir = fs::path(trace[index].path).parent_path().filename();
      if (trace[index].call == Call::Write && (dir == "main" || dir == "backup")) {
        writes.push_back(index);
      }
    }
    return writes;
  }

  // The write of the pack's mark that gives it the new count, from which on an open knows of all
  // the stories; and the last write to the stories' file, from which on they are all on the disk.
  std::pair<size_t, size_t> Milestones() const {
    const std::string np = "main/np" + std::to_string(PACK % 4);
    size_t mark = 0;
    size_t stories = 0;
    for (size_t index = *operation_begins_; index < clean_trace_.size(); ++index) {
      const Traced_Call& call = clean_trace_[index];
      if (call.call != Call::Write) continue;
      if (mark == 0 && call.Is_On("main/header.np") && call.offset <= COUNT_AT &&
          call.offset + call.size > COUNT_AT && call.size < 2 * sizeof(PACK_HDR)) {
        mark = index;
      }
      if (call.Is_On(np)) stories = index;
    }
    return {mark, stories};
  }

  // Runs the operation again, and kills it at its first write behind the last of the stories'.
  void Kill_Once_The_Stories_Are_Written(const Operation& operation) {
    const size_t stories_written = Milestones().second;
    const auto cut =
        std::ranges::find_if(clean_trace_.begin() + stories_written + 1, clean_trace_.end(),
                             [](const Traced_Call& call) { return call.call == Call::Write; });
    ASSERT_NE(cut, clean_trace_.end());
    const auto [status, trace] =
        Run(operation, {Fault_At(clean_trace_, cut - clean_trace_.begin(), Effect::Signal)});
    ASSERT_EQ(status, 128 + SIGKILL);
  }

  static void Open_As_The_Service() {
    In_Own_Process([] { Open_Database(Opening::Service); });
  }

  // After the open. `marked`: the pack's mark was on the disk, and so all its stories were known;
  // `complete`: they had all reached the disk; `saved`: a full save had written all stories but
  // those that only quick saves wrote.
  void Expect_Kept(bool marked, bool complete, size_t saved = SIZE_MAX) const {
    const Raw_Database clean(box_ / "clean");
    const std::vector<Raw_Story> wanted = clean.Stories(PACK);
    ASSERT_EQ(wanted.size(), committed_ + later_);

    const Raw_Database main(site_.Main());
    EXPECT_THAT(Check(site_.Main()), IsEmpty());
    const std::vector<Raw_Story> stories = main.Stories(PACK);
    const size_t kept = std::min(stories.size(), wanted.size());
    EXPECT_GE(kept, committed_) << "committed stories lost";
    if (complete) {
      EXPECT_EQ(stories.size(), wanted.size()) << "stories on the disk lost";
    }
    Expect_Same(std::span(stories).first(kept), std::span(wanted).first(kept), saved);
    EXPECT_EQ(main.Stories(PACK - 1), clean.Stories(PACK - 1));
    EXPECT_EQ(Findings_Of(main, kept), Findings_Of(clean, kept));

    const fs::path log = site_.Home() / "DB.LOG";
    const std::string logged = fs::exists(log) ? File_Text(log) : "";
    for (size_t story = kept; marked && story < wanted.size(); ++story) {
      EXPECT_THAT(logged, HasSubstr(Format("Story (%u,%zu) lost", PACK, story)));
    }
    Expect_Backup_Holds_Only_Mains(main);
  }

  // A pack that the Backup holds complete is Main's.
  void Expect_Backup_Holds_Only_Mains(const Raw_Database& main) const {
    const Raw_Database backup(site_.Backup());
    for (u16 pack = 0; pack < main.Packs(); ++pack) {
      if (backup.Header(pack).Holds_Stories()) {
        EXPECT_EQ(backup.Stories(pack), main.Stories(pack)) << "pack " << pack << " of the Backup";
      }
    }
  }

  const Sandbox box_{Sandbox_Place::Memory};  // the sweeps sync both databases at every step
  const Installation site_{box_.Dir(), {.packs = 3, .max_gwords = 500, .max_syms = 100}};
  const size_t committed_;
  const size_t later_;
  const std::vector<Story> stories_;
  size_t* operation_begins_ = nullptr;
  Call_Trace clean_trace_;
};

// The sanitizers look for faults of another kind, and get a sample.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t SAMPLE = 6;
#else
constexpr size_t SAMPLE = 1;
#endif

class Every_Write : public Interrupted, public testing::WithParamInterface<size_t> {};

TEST_P(Every_Write, AKillCostsNoCommittedStory) {
  const Operation& operation = OPERATIONS.at(GetParam());
  const std::vector<size_t> writes = Clean_Run(operation);
  const auto [marked, stories_written] = Milestones();
  ASSERT_GT(writes.size(), 20U);
  for (size_t write = 0; write < writes.size(); write += SAMPLE) {
    const size_t index = writes[write];
    SCOPED_TRACE(clean_trace_[index]);
    const auto [status, trace] = Run(operation, {Fault_At(clean_trace_, index, Effect::Signal)});
    ASSERT_EQ(status, 128 + SIGKILL);
    Open_As_The_Service();
    Expect_Kept(index > marked, index > stories_written);
    if (HasFailure()) return;
  }
}

// A power cut keeps of each file what was synced, and of the rest any part. So the disk is taken
// as a kill leaves it at the start of each run of syncs, with what each file has written since its
// last sync put back as it was then: all of it, or the second half of each write.
TEST_P(Every_Write, APowerCutCostsNoCommittedStory) {
  const Operation& operation = OPERATIONS.at(GetParam());
  std::ignore = Clean_Run(operation);
  const Call_Trace& trace = clean_trace_;

  std::vector<size_t> cuts;
  for (size_t index = *operation_begins_; index < trace.size(); ++index) {
    if (trace[index].call == Call::Sync && trace[index - 1].call != Call::Sync) {
      cuts.push_back(index);
    }
  }
  ASSERT_GT(cuts.size(), 2U);
  // The disk as a kill at each cut leaves it.
  for (const size_t cut : cuts) {
    const auto [status, killed] = Run(operation, {Fault_At(trace, cut, Effect::Signal)});
    ASSERT_EQ(status, 128 + SIGKILL);
    Keep(Format("cut%zu", cut));
  }
  const auto synced_copy = [&](size_t sync, const fs::path& file) {
    const std::string dir = file.parent_path().filename();
    const auto group = std::ranges::find_if(cuts, [&](size_t cut) { return cut > sync; });
    const bool before = sync == 0 || group == cuts.begin();
    return box_ / (before ? "before-" + dir : Format("cut%zu-", *std::prev(group)) + dir) /
           file.filename();
  };

  for (const size_t cut : cuts) {
    for (const bool torn : {false, true}) {
      SCOPED_TRACE(testing::Message() << "cut before " << trace[cut] << (torn ? ", torn" : ""));
      Put_Back(Format("cut%zu", cut));
      std::map<fs::path, size_t> last_sync;
      std::vector<Traced_Call> unsynced;
      for (size_t index = 0; index < cut; ++index) {
        const Traced_Call& call = trace[index];
        if (call.call == Call::Sync) last_sync[call.path] = index;
        if (call.call == Call::Write) unsynced.push_back(call);
        std::erase_if(unsynced, [&](const Traced_Call& write) {
          return call.call == Call::Sync && write.path == call.path;
        });
      }
      for (const Traced_Call& write : unsynced) {
        const std::string dir = fs::path(write.path).parent_path().filename();
        if (dir != "main" && dir != "backup") continue;
        const fs::path file = site_.Home() / dir / fs::path(write.path).filename();
        const u64 from = torn ? write.size / 2 : 0;
        const fs::path synced = synced_copy(last_sync[write.path], file);
        Patch_File(file, write.offset + from,
                   File_Text(synced, write.offset + from, write.size - from));
      }
      const fs::path headers = site_.Main() / "header.np";
      const bool marked = Peek<u8>(headers, PACK * sizeof(PACK_HDR)) != 0 &&
                          Peek<u16>(headers, COUNT_AT) == committed_ + later_;
      Open_As_The_Service();
      Expect_Kept(marked, false);
      if (HasFailure()) return;
    }
  }
}

// Stories that come two hours after the others, when every link that those began is too old.
std::vector<Story> Later_Stories() {
  std::vector<Story> later = Generate_Stories(6, {.seed = 2, .takes = 0, .links = 0});
  for (Story& story : later) {
    story.time.hour += 2;
    story.seq += 30000;
  }
  return later;
}

// What the open stored again goes on as the clean run's stories do: the link that a story began
// before the save joins the stories after it, and is released the same.
TEST_F(Interrupted, AndTheStoriesGoOnAsAfterACleanRun) {
  const Operation& operation = OPERATIONS[0];
  std::ignore = Clean_Run(operation);
  const auto go_on = [] {
    In_Own_Process([] {
      Open_Database(Opening::Service);
      Store_Stories(Later_Stories());
      Save_Database();
    });
  };
  go_on();
  const std::vector<Raw_Story> wanted = Raw_Database(site_.Main()).Stories(PACK);

  ASSERT_NO_FATAL_FAILURE(Kill_Once_The_Stories_Are_Written(operation));
  go_on();
  Expect_Same(Raw_Database(site_.Main()).Stories(PACK), wanted);
  EXPECT_THAT(Check(site_.Main()), IsEmpty());

  // And on through a roll-over and the save for sole use, after which a clean-up, which reads the
  // Backup, gives every story back to both databases.
  In_Own_Process([] {
    Open_Database(Opening::Service);
    ASSERT_EQ(Rollover_Pack(), 0);
    ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
  });
  const size_t stories = Raw_Database(site_.Main()).Stories().size();
  Put_Status(site_.Main(), Whole_Ring_Request(site_.Main()));
  const Run_Result run = Run_Program(TRIMMOX);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.output, HasSubstr("Stories Lost = 0\n"));
  const auto [deleted, examined] = Deleted_And_Examined(run.output);
  EXPECT_EQ(examined, stories);
  EXPECT_EQ(Raw_Database(site_.Main()).Stories().size(), stories - deleted);
  for (const fs::path& copy : {site_.Main(), site_.Backup()}) EXPECT_THAT(Check(copy), IsEmpty());
}

// More stories than a ring of records holds, so that storing them brought quick saves.
class Long_Pack : public Interrupted {
 protected:
  Long_Pack() : Interrupted({100, 200}) {}
};

// An open that stores a pack again may be cut short as well, and the next one does it all again.
TEST_F(Long_Pack, AKillInTheOpenThatRecoversCostsNoStory) {
  std::ignore = Clean_Run(OPERATIONS[0]);
  ASSERT_NO_FATAL_FAILURE(Kill_Once_The_Stories_Are_Written(OPERATIONS[0]));
  Keep("cut");

  Call_Trace opening;
  {
    const Interception disk;
    Open_As_The_Service();
    opening = disk.Trace();
  }
  std::vector<size_t> writes;
  for (size_t index = 0; index < opening.size(); ++index) {
    if (opening[index].call == Call::Write && opening[index].Is_On("main/np1")) {
      writes.push_back(index);
    }
  }
  ASSERT_GT(writes.size(), 2U);
  for (const size_t index : writes) {
    SCOPED_TRACE(opening[index]);
    Put_Back("cut");
    {
      const Interception disk({Fault_At(opening, index, Effect::Signal)});
      ASSERT_EQ(Exit_Status_Of([] { Open_Database(Opening::Service); }), 128 + SIGKILL);
    }
    Open_As_The_Service();
    Expect_Kept(true, true);
    if (HasFailure()) return;
  }
}

// A kill with no save at work leaves the header as the last full save wrote it. The stories that
// quick saves wrote behind it are kept all the same; after a power cut, only where what the quick
// saves wrote reached the disk whole.
TEST_F(Long_Pack, AKillWithNoSaveAtWorkKeepsWhatTheQuickSavesWrote) {
  const std::vector<size_t> writes = Clean_Run(OPERATIONS[0]);
  const size_t quick_saved = (committed_ + later_) / Hdr_Ring_Size * Hdr_Ring_Size;
  ASSERT_GT(quick_saved, committed_);
  const auto [status, trace] =
      Run(OPERATIONS[0], {Fault_At(clean_trace_, writes.front(), Effect::Signal)});
  ASSERT_EQ(status, 128 + SIGKILL);
  Keep("killed");
  for (int open = 0; open < 2; ++open) {
    Open_As_The_Service();
    Expect_Kept(false, false, committed_);
    EXPECT_EQ(Raw_Database(site_.Main()).Stories(PACK).size(), quick_saved);
  }

  // What the run wrote and did not sync goes back to what was there before it: all of each write,
  // or its second half.
  for (const bool torn : {false, true}) {
    SCOPED_TRACE(torn ? "torn" : "dropped");
    Put_Back("killed");
    for (auto write = trace.begin(); write != trace.end(); ++write) {
      const fs::path file = write->path;
      const std::string dir = file.parent_path().filename();
      const auto syncs = [&](const Traced_Call& call) {
        return call.call == Call::Sync && call.path == write->path;
      };
      if (write->call != Call::Write || (dir != "main" && dir != "backup") ||
          std::any_of(write, trace.end(), syncs)) {
        continue;
      }
      ASSERT_TRUE(std::none_of(trace.begin(), write, syncs)) << *write;
      const u64 from = torn ? write->size / 2 : 0;
      Patch_File(file, write->offset + from,
                 File_Text(box_ / ("before-" + dir) / file.filename(), write->offset + from,
                           write->size - from));
    }
    Open_As_The_Service();
    Expect_Kept(false, false, committed_);
  }
}

// Stories for the packs of the ring's next turn, before or after those of its first.
std::vector<Story> Next_Turn(bool after) {
  std::vector<Story> stories = Generate_Stories(6, {.seed = 3, .takes = 0, .links = 0});
  for (Story& story : stories) {
    if (after) story.time.hour += 2;
    story.seq += 30000;
  }
  return stories;
}

// A pack that the ring enters again holds the records and texts of its turn before, beyond its
// count. Entered by this program, its table of text offsets names none of them; left by an older
// program, the table names them still, and they are older than the stories of the pack before.
// Either way, an open after a kill takes none of them for a story.
TEST_F(Interrupted, APackEnteredAgainClaimsNoStoryOfItsTurnBefore) {
  for (const bool older_program : {false, true}) {
    SCOPED_TRACE(older_program ? "entered by an older program" : "entered by this one");
    Restore();
    const std::vector<Story> stories = Next_Turn(older_program);
    In_Own_Process([&] {
      Open_Database(Opening::Service);
      for (size_t pack = 0; pack < 2; ++pack) {
        Roll_Over();
        Store_Stories(std::span(stories).subspan(pack * 2, 2));
      }
      Roll_Over();
    });
    ASSERT_EQ(Raw_Database(site_.Main()).Header(PACK).stor, 0U);
    if (older_program) {
      const Region table = Text_Offsets_Area(PACK);
      const fs::path np = fs::path("main") / Db_File_Names[table.file];
      Patch_File(site_.Home() / np, table.offset,
                 File_Text(box_ / "before-main" / np.filename(), table.offset, table.size));
    }
    ASSERT_EQ(Exit_Status_Of([&] {
                Open_Database(Opening::Service);
                Store_Stories(std::span(stories).subspan(4));
                const Interception disk({{.call = Call::Write, .effect = Effect::Signal}});
                std::ignore = Save_Pack();
              }),
              128 + SIGKILL);
    Open_As_The_Service();
    const Raw_Database main(site_.Main());
    EXPECT_THAT(main.Stories(PACK), IsEmpty());
    EXPECT_THAT(Check(site_.Main()), IsEmpty());
  }
}

// The first stories of a pack that the ring has just entered, once a quick save has written them.
TEST_F(Interrupted, AndSoAreThoseThatAQuickSaveWroteInAPackJustEntered) {
  std::vector<Story> stories = Generate_Stories(Hdr_Ring_Size + 2, {.seed = 3, .takes = 0});
  for (Story& story : stories) {
    ++story.time.day;
    story.seq += 30000;
  }
  ASSERT_EQ(Exit_Status_Of([&] {
              Open_Database(Opening::Service);
              Roll_Over();
              Store_Stories(stories);
              const Interception disk({{.call = Call::Write, .effect = Effect::Signal}});
              std::ignore = Save_Pack();
            }),
            128 + SIGKILL);
  Open_As_The_Service();
  const Raw_Database main(site_.Main());
  const std::vector<Raw_Story> kept = main.Stories(PACK + 1);
  ASSERT_EQ(kept.size(), size_t(Hdr_Ring_Size));
  for (size_t story = 0; story < kept.size(); ++story) {
    EXPECT_EQ(kept[story].headline, stories[story].headline) << story;
  }
  EXPECT_THAT(Check(site_.Main()), IsEmpty());
}

// A quick save writes the texts, then their records, and then the table of text offsets that names
// them. In a pack's second turn the file still holds the records and texts of its first: killed at
// any write, the quick save leaves the open no story paired with a record or text of those. The
// stories of the second turn are as long as those of the first, so that an old text looks sound.
TEST_F(Interrupted, AndAQuickSaveKilledAnywhereLeavesNoStoryAmiss) {
  In_Own_Process([&] {
    Open_Database(Opening::Service);
    for (int pack = 0; pack < 3; ++pack) Roll_Over();
    ASSERT_EQ(CURPACK.cur_packid, PACK);
  });
  Keep("before");
  std::vector<Story> twins(stories_.begin() + BEFORE, stories_.begin() + BEFORE + later_);
  for (Story& twin : twins) {
    std::ranges::transform(twin.headline, twin.headline.begin(), [](char c) {
      return Is_Upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
    });
    twin.time.day += 5;
    twin.seq += 30000;
    twin.continues = 0;
  }
  const Operation quick_save{"quick save", Quick_Save_Current_Pack};
  const auto [status, trace] = Run(quick_save, {}, twins);
  ASSERT_EQ(status, 0);
  clean_trace_ = trace;
  const std::vector<size_t> writes = Writes_Of(trace);
  ASSERT_GE(writes.size(), 3U);
  Open_As_The_Service();
  const std::vector<Raw_Story> wanted = Raw_Database(site_.Main()).Stories(PACK);
  ASSERT_EQ(wanted.size(), later_);
  for (const size_t index : writes) {
    SCOPED_TRACE(clean_trace_[index]);
    const int killed =
        Run(quick_save, {Fault_At(clean_trace_, index, Effect::Signal)}, twins).first;
    ASSERT_EQ(killed, 128 + SIGKILL);
    Open_As_The_Service();
    const Raw_Database main(site_.Main());
    const std::vector<Raw_Story> stories = main.Stories(PACK);
    ASSERT_LE(stories.size(), wanted.size());
    Expect_Same(stories, std::span(wanted).first(stories.size()), 0);
    EXPECT_THAT(Check(site_.Main()), IsEmpty());
    Expect_Backup_Holds_Only_Mains(main);
    if (HasFailure()) return;
  }
}

// A story that lists the takes of a link, as a clean-up that keeps them stores one: temporary, and
// not indexed.
void Store_Link_Story(u8 feed) {
  STORY_RECORD record = Blank_Story_Record();
  record.story_time = Last_Story_Hdr.story_time;
  record.headline = {};
  std::ranges::copy(std::string_view("LINK STORY: ZYGOMAX TAKES"), record.headline.begin());
  record.feedId = feed;
  record.prf_hits = {};
  record.date = record.story_time.Date();
  record.name_key = Make_Key11(feed, NONE);
  record.take_ref = record.take_key = 0;
  record.link_key = {};
  std::vector<u8> stybuf(STYBUF_SIZE);
  STORY_PARTS parts{};
  parts.head_off = sizeof parts;
  Store(stybuf, 0, parts);
  const std::string_view text = "LINK STORY: ZYGOMAX TAKES\r\n\r\nZYGOMAX QUORBLE FRINDLE\r\n";
  ASSERT_EQ(Lay_Out_Stored_Story(record, text, true, stybuf), 0);
  NEW_STORY_HDR hdr = Stored_Story_Header(record);
  Is_Link_Story = true;
  EXPECT_EQ(Process_Story(stybuf, hdr, NO_STORY, nullptr), 0);
  Is_Link_Story = false;
}

// A save cut short just before its last mark leaves every table written. A link's story that the
// pack held comes back as one: temporary, and with no word in the index.
TEST_F(Interrupted, AndALinksStoryIsStoredAgainAsOne) {
  In_Own_Process([&] {
    Open_Database(Opening::Service);
    Store_Link_Story(stories_.front().feed);
    Store_Stories(std::span(stories_).subspan(BEFORE + committed_, 3));
    ASSERT_EQ(Save_Pack(), 0);
  });
  Copy_Directory(site_.Main(), box_ / "clean");
  const Raw_Database clean(box_ / "clean");
  ASSERT_TRUE(clean.Stories(PACK).at(committed_).temporary);
  ASSERT_EQ(clean.Words(PACK).local.count("QUORBLE"), 0U);

  Poke<u8>(site_.Main() / "header.np", PACK * sizeof(PACK_HDR), PACK_BEING_SAVED);
  Open_As_The_Service();
  const Raw_Database main(site_.Main());
  EXPECT_EQ(main.Header(PACK).state, PACK_COMPLETE);
  Expect_Same(main.Stories(PACK), clean.Stories(PACK));
  EXPECT_EQ(Findings_Of(main, committed_ + 4), Findings_Of(clean, committed_ + 4));
  EXPECT_THAT(Check(site_.Main()), IsEmpty());
}

size_t Occurrences(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// What a clean-up of the whole ring makes of the disk that a kill of the service left.
struct Cleaned_Up {
  std::string output;
  std::vector<Raw_Story> main;
  std::vector<Raw_Story> backup;
  size_t examined;
  // A Backup that lacks the current pack is refused: one that the kill cost a write, and one that
  // the service left marked with no save at work.
  bool Refused() const { return output.find("Total=") == std::string::npos; }
};

constexpr size_t QUICK_SAVE = 1;
const std::array<Operation, 3> SERVICE_WRITES{{
    OPERATIONS[0],
    {"quick save", Quick_Save_Current_Pack},
    OPERATIONS[1],
}};

// Each share takes every third of the writes.
constexpr size_t SHARES = 3;
constexpr size_t STEP = SHARES * SAMPLE;

class After_A_Crash : public Interrupted,
                      public testing::WithParamInterface<std::tuple<size_t, size_t>> {
 protected:
  Cleaned_Up Clean_Up() const {
    Put_Status(site_.Main(), Whole_Ring_Request(site_.Main()));
    const Run_Result run = Run_Program(TRIMMOX);
    EXPECT_EQ(run.status, 1);
    Cleaned_Up cleaned{run.output, Raw_Database(site_.Main()).Stories(),
                       Raw_Database(site_.Backup()).Stories(),
                       Deleted_And_Examined(run.output).second};
    EXPECT_THAT(Check(site_.Main()), IsEmpty());
    if (!cleaned.Refused()) {
      // Those that the open could not store again, and no more.
      const size_t named = Occurrences(run.output, "lost in an interrupted save");
      EXPECT_THAT(run.output, HasSubstr(Format("Stories Lost = %zu\n", named)));
      EXPECT_THAT(Check(site_.Backup()), IsEmpty());
    }
    return cleaned;
  }

  // The service's open, and its stop in order: the save for sole use.
  static void Restart_And_Stop() {
    In_Own_Process([] {
      Open_Database(Opening::Service);
      ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
    });
  }
};

// The clean-up keeps every story that the service's own open keeps, whether it runs straight after
// the kill or after that open and a stop in order; and both databases end alike.
TEST_P(After_A_Crash, TheCleanUpKeepsEveryStoryThatTheOpenKeeps) {
  const auto [which, share] = GetParam();
  const Operation& operation = SERVICE_WRITES.at(which);
  const std::vector<size_t> writes = Clean_Run(operation);
  const size_t stories_written = Milestones().second;
  Restart_And_Stop();
  const Cleaned_Up clean = Clean_Up();
  ASSERT_EQ(clean.examined, BEFORE + committed_ + later_);

  for (size_t write = share * STEP / SHARES; write < writes.size(); write += STEP) {
    const size_t index = writes[write];
    SCOPED_TRACE(clean_trace_[index]);
    const auto [status, trace] = Run(operation, {Fault_At(clean_trace_, index, Effect::Signal)});
    ASSERT_EQ(status, 128 + SIGKILL);
    Keep("killed");
    Restart_And_Stop();
    const std::vector<Raw_Story> kept = Raw_Database(site_.Main()).Stories();
    ASSERT_GE(kept.size(), BEFORE + committed_);
    const Cleaned_Up opened = Clean_Up();
    Put_Back("killed");
    const Cleaned_Up straight = Clean_Up();

    // Straight after the kill, the start finishes the Backup's marks as the service's start and
    // stop would.
    ASSERT_FALSE(straight.Refused()) << straight.output;
    ASSERT_FALSE(opened.Refused()) << opened.output;
    EXPECT_EQ(opened.examined, kept.size());
    EXPECT_EQ(straight.examined, kept.size());
    EXPECT_TRUE(straight.main == opened.main) << "the clean-ups differ";
    EXPECT_TRUE(straight.backup == straight.main && opened.backup == opened.main)
        << "the Backup differs from Main";
    // The stories that only a quick save wrote come back without their links.
    if (index > stories_written && which != QUICK_SAVE) {
      EXPECT_TRUE(straight.main == clean.main) << "the clean run's clean-up differs";
    }
    if (HasFailure()) return;
  }
}

// A take and a link whose later stories come behind the last quick save and reach back before it:
// into the closed pack, and to records of the pack that the open's save does not write again.
// Those records are written at once. The link's first story, stored again, begins a link of one.
constexpr size_t REACHED = 250;  // these in the current pack
constexpr size_t TAKE = 270;
constexpr size_t TAKE_OF_CLOSED = 280;
constexpr std::array<size_t, 2> LINK{120, 262};
constexpr size_t CLOSED_REACHED = 25;  // in the closed pack

std::vector<Story> Reaching_Back(std::vector<Story> stories) {
  // Of one feed, and neither a take nor in a link, but for what is set here.
  const auto plain = [&](size_t story) -> Story& {
    Story& kept = stories.at(story);
    kept = {kept.headline, kept.body, {}, {}, PLAIN_FEED, kept.seq, kept.time};
    return kept;
  };
  plain(BEFORE + REACHED);
  plain(BEFORE + TAKE).continues = TAKE - REACHED;
  plain(CLOSED_REACHED);
  plain(BEFORE + TAKE_OF_CLOSED).continues = BEFORE + TAKE_OF_CLOSED - CLOSED_REACHED;
  for (const size_t story : LINK) {
    Story& take = plain(BEFORE + story);
    take.link_key = "REACHING BACK";
    take.continued = story != LINK.back();
  }
  return stories;
}

// Where a released link's story names a next one, that one names it back.
std::vector<std::string> Unanswered_Links(const Raw_Database& db) {
  std::vector<std::string> found;
  for (u16 pack = 0; pack < db.Packs(); ++pack) {
    for (const Raw_Story& story : db.Stories(pack)) {
      const STORY_ID next = story.link_refs.next;
      if (next.Is_None()) continue;
      const std::vector<Raw_Story> stories = db.Stories(next.pack);
      if (next.story >= stories.size() || stories[next.story].link_refs.prev != story.id) {
        found.push_back(
            Format("(%u,%u) %s", story.id.pack, story.id.story, story.headline.c_str()));
      }
    }
  }
  return found;
}

class Lost_Takes : public Interrupted {
 protected:
  Lost_Takes() : Interrupted({100, 200}, Reaching_Back) {}
};

// A kill at any write of a quick save, a full save or a roll-over, and the stories that the open
// could not keep are named by no take or link. Their numbers go to the stories after, through a
// full save and the save for sole use, and none of those inherits a name. A kill behind the last
// write of the stories loses none.
class Lost_Takes_In : public Lost_Takes, public testing::WithParamInterface<size_t> {};

TEST_P(Lost_Takes_In, NoStoryInheritsTheTakeOrLinkOfOneThatAKillLost) {
  const std::vector<Story> after = Generate_Stories(70, {.seed = 4, .takes = 0, .links = 0});
  const Operation& save = SERVICE_WRITES.at(GetParam());
  std::vector<size_t> writes = Clean_Run(save);
  const size_t stories_written = Milestones().second;
  std::erase_if(writes, [&](size_t index) { return index > stories_written; });
  size_t lost = 0;
  for (size_t write = 0; write < writes.size(); write += SAMPLE) {
    SCOPED_TRACE(clean_trace_[writes[write]]);
    const auto [status, trace] = Run(save, {Fault_At(clean_trace_, writes[write], Effect::Signal)});
    ASSERT_EQ(status, 128 + SIGKILL);
    Open_As_The_Service();
    if (Raw_Database(site_.Main()).Header(PACK).stor <= TAKE_OF_CLOSED) ++lost;
    In_Own_Process([&] {
      Open_Database(Opening::Service);
      Store_Stories(after);
      ASSERT_EQ(Save_Pack(), 0);
      ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
    });
    for (const fs::path& copy : {site_.Main(), site_.Backup()}) {
      EXPECT_THAT(Check(copy), IsEmpty()) << copy;
      EXPECT_THAT(Unanswered_Links(Raw_Database(copy)), IsEmpty()) << copy;
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(lost, 0U) << "no kill lost the later takes";
}

// A take that the full save committed, still among the ring's records at the open, whose next take
// a quick save wrote but did not get to name in its table of text offsets.
constexpr size_t RING_TAKE = 90;
constexpr size_t NEXT_OF_RING_TAKE = 110;

std::vector<Story> Taken_Up_Behind_The_Save(std::vector<Story> stories) {
  for (const size_t story : {RING_TAKE, NEXT_OF_RING_TAKE}) {
    Story& take = stories.at(BEFORE + story);
    take = {take.headline, take.body, {}, {}, PLAIN_FEED, take.seq, take.time};
  }
  stories.at(BEFORE + NEXT_OF_RING_TAKE).continues = NEXT_OF_RING_TAKE - RING_TAKE;
  return stories;
}

class Ring_Take : public Interrupted {
 protected:
  Ring_Take() : Interrupted({100, 20}, Taken_Up_Behind_The_Save) {}
};

// The ring's record of the take, which the next save writes, forgets the lost take as the file's
// does, while the stories go on in the process that opened.
TEST_F(Ring_Take, ForgetsTheLostNextTakeWithoutAReopen) {
  const Operation& quick_save = SERVICE_WRITES.at(QUICK_SAVE);
  std::ignore = Clean_Run(quick_save);
  const Region offsets = Text_Offsets_Area(PACK);
  const auto table = std::ranges::find_if(clean_trace_, [&](const Traced_Call& call) {
    return call.call == Call::Write &&
           call.Is_On("main/" + std::string(Db_File_Names[offsets.file])) &&
           call.offset >= offsets.offset && call.offset < offsets.End();
  });
  ASSERT_NE(table, clean_trace_.end());
  const auto [status, trace] =
      Run(quick_save, {Fault_At(clean_trace_, table - clean_trace_.begin(), Effect::Signal)});
  ASSERT_EQ(status, 128 + SIGKILL);

  In_Own_Process([&] {
    Open_Database(Opening::Service);
    ASSERT_EQ(CURPACK.cur_hdr->stor, committed_);
    Store_Stories(Generate_Stories(30, {.seed = 4, .takes = 0, .links = 0}));
    ASSERT_EQ(Save_Pack(), 0);
    ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
  });
  for (const fs::path& copy : {site_.Main(), site_.Backup()}) {
    EXPECT_THAT(Check(copy), IsEmpty()) << copy;
  }
}

// A kill can fall between Main's write of a record's take or link and the Backup's, while both
// stories are on the disk. The open gives the Backup's records of the current pack and the pack
// before the references that Main's hold.
TEST_F(Lost_Takes, TheBackupsRecordsTakeMainsReferences) {
  std::ignore = Clean_Run(OPERATIONS[0]);
  const std::array<std::pair<STORY_ID, size_t>, 3> missed{{
      {{PACK - 1, CLOSED_REACHED}, offsetof(STORY_RECORD, take_links)},
      {{PACK, REACHED}, offsetof(STORY_RECORD, take_links)},
      {{PACK, LINK[0]}, offsetof(STORY_RECORD, link_refs)},
  }};
  const auto file_of = [](const fs::path& copy, STORY_ID id) {
    return copy / Db_File_Names[Record_Place(id).file];
  };
  for (const auto& [id, field] : missed) {
    Poke(file_of(site_.Backup(), id), Record_Place(id).offset + field, NO_STORY);
  }
  Open_As_The_Service();
  for (const auto& [id, field] : missed) {
    const u64 at = Record_Place(id).offset;
    EXPECT_EQ(File_Text(file_of(site_.Backup(), id), at, sizeof(STORY_RECORD)),
              File_Text(file_of(site_.Main(), id), at, sizeof(STORY_RECORD)))
        << id.pack << "," << id.story;
    EXPECT_NE(Peek<STORY_ID>(file_of(site_.Main(), id), at + field), NO_STORY);
  }
}

// A kill at any write of the roll-over behind Main's move of the ring. Where the Backup had
// received every table of the closed pack, the open brings its ring and headers in line with
// Main's, and it goes on whole through more stories, a roll-over and the save for sole use, into a
// clean-up.
TEST_F(Interrupted, AKillBehindMainsRingCostsTheBackupNothingThatItReceived) {
  const Operation& operation = OPERATIONS[1];
  const std::vector<size_t> writes = Clean_Run(operation);
  const auto ring = std::ranges::find_if(writes.rbegin(), writes.rend(), [&](size_t index) {
    return clean_trace_[index].Is_On("main/curperm.np");
  });
  ASSERT_NE(ring, writes.rend());
  const std::vector<Story> after = Next_Turn(true);
  for (auto write = ring.base(); write != writes.end(); ++write) {
    SCOPED_TRACE(clean_trace_[*write]);
    const auto [status, trace] = Run(operation, {Fault_At(clean_trace_, *write, Effect::Signal)});
    ASSERT_EQ(status, 128 + SIGKILL);
    Open_As_The_Service();
    const Raw_Database main(site_.Main());
    const Raw_Database backup(site_.Backup());
    ASSERT_EQ(main.Current(), PACK + 1);
    EXPECT_EQ(backup.Current(), PACK + 1);
    EXPECT_EQ(backup.Stories(PACK), main.Stories(PACK));

    In_Own_Process([&] {
      Open_Database(Opening::Service);
      Store_Stories(std::span(after).first(3));
      Roll_Over();
      Store_Stories(std::span(after).subspan(3));
      ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
    });
    EXPECT_THAT(Check(site_.Backup()), IsEmpty());
    Put_Status(site_.Main(), Whole_Ring_Request(site_.Main()));
    const Run_Result run = Run_Program(TRIMMOX);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.output, HasSubstr("Cleanup Finished"));
    for (const fs::path& copy : {site_.Main(), site_.Backup()}) {
      EXPECT_THAT(Check(copy), IsEmpty()) << copy;
    }
    if (HasFailure()) return;
  }
}

// Only a clean-up about to begin finishes an interrupted save. Without a request the program writes
// nothing; while a repair is due, the copy that it reads is the one that is whole.
TEST_F(Interrupted, NoOtherRunOfTheCleanUpFinishesAnInterruptedSave) {
  std::ignore = Clean_Run(OPERATIONS[0]);
  ASSERT_NO_FATAL_FAILURE(Kill_Once_The_Stories_Are_Written(OPERATIONS[0]));
  Keep("killed");
  for (const std::optional<u16> phase :
       {std::optional<u16>(), std::optional<u16>(1), std::optional<u16>(2)}) {
    SCOPED_TRACE(phase ? Format("phase %u", *phase) : "no request");
    Put_Back("killed");
    if (phase) {
      Status_Record status = Whole_Ring_Request(site_.Main());
      status.phase = *phase;
      Put_Status(site_.Main(), status);
    }
    const Run_Result run = Run_Program(TRIMMOX, {.trace = true});
    EXPECT_EQ(run.status, 1);
    const fs::path log = site_.Home() / "DB.LOG";
    EXPECT_THAT(fs::exists(log) ? File_Text(log) : "", Not(HasSubstr("after an interruption")));
    if (!phase) {
      EXPECT_EQ(std::ranges::count(run.trace, Call::Write, &Traced_Call::call), 0);
    }
  }
}

// A story that the open cannot store again is lost, and the stories behind it with it. A clean-up
// that finished the save counts them among those it lost.
TEST_F(Interrupted, TheCleanUpCountsTheStoriesThatItsOpenLost) {
  std::ignore = Clean_Run(OPERATIONS[0]);
  ASSERT_NO_FATAL_FAILURE(Kill_Once_The_Stories_Are_Written(OPERATIONS[0]));
  const u16 damaged = static_cast<u16>(committed_ + 10);
  const Region record = Records_Area(PACK).Items<STORY_RECORD>(damaged, 1);
  Poke<u8>(site_.Main() / Db_File_Names[record.file],
           record.offset + offsetof(STORY_RECORD, feedId), 0);

  Put_Status(site_.Main(), Whole_Ring_Request(site_.Main()));
  const Run_Result run = Run_Program(TRIMMOX);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.output, HasSubstr(Format("Stories Lost = %zu\n", committed_ + later_ - damaged)));
  EXPECT_EQ(Deleted_And_Examined(run.output).second, BEFORE + damaged);
  EXPECT_THAT(File_Text(site_.Home() / "DB.LOG"),
              HasSubstr(Format("Stories Lost=%zu", committed_ + later_ - damaged)));
}

// The open stores the pack again as the service stored it, whatever the clean-up's own rules; they
// apply only to what the clean-up stores. Here it does not begin, since its range is wrong, and
// drops the request.
TEST_F(Interrupted, TheOpenOfACleanUpStoresThePackAgainAsTheServiceDid) {
  std::ignore = Clean_Run(OPERATIONS[0]);
  ASSERT_NO_FATAL_FAILURE(Kill_Once_The_Stories_Are_Written(OPERATIONS[0]));
  Keep("killed");
  // An old story that the clean-up would index by its first line only.
  Put_File(site_.Home() / "skiptxtc.hdl", stories_.at(BEFORE + 3).headline + "\r\n");
  Open_As_The_Service();
  const Findings wanted = Findings_Of(Raw_Database(site_.Main()), committed_ + later_);
  Put_Back("killed");

  Status_Record request = Whole_Ring_Request(site_.Main(), 99991231);
  request.last_pack = PACK - 1;
  Put_Status(site_.Main(), request);
  EXPECT_EQ(Run_Program(TRIMMOX).status, 1);
  ASSERT_FALSE(Status_In(site_.Main()).has_value());
  const Raw_Database main(site_.Main());
  EXPECT_EQ(main.Stories(PACK).size(), committed_ + later_);
  EXPECT_EQ(Findings_Of(main, committed_ + later_), wanted);
}

std::string Write_Name(size_t which) {
  constexpr std::array<const char*, 3> NAMES{"FullSave", "QuickSave", "Rollover"};
  return NAMES.at(which);
}
std::string Sweep_Name(const testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
  return Write_Name(std::get<0>(info.param)) + "Share" + std::to_string(std::get<1>(info.param));
}
INSTANTIATE_TEST_SUITE_P(Of, After_A_Crash,
                         testing::Combine(testing::Values(0, 1, 2),
                                          testing::Range<size_t>(0, SHARES)),
                         Sweep_Name);

INSTANTIATE_TEST_SUITE_P(Of, Lost_Takes_In, testing::Range<size_t>(0, SERVICE_WRITES.size()),
                         [](const auto& param) { return Write_Name(param.param); });

INSTANTIATE_TEST_SUITE_P(Of, Every_Write, testing::Values(0, 1), [](const auto& param) {
  return param.param == 0 ? "FullSave" : "Rollover";
});

// A roll-over sorts the pack's dates as it marks the pack closed, before the ring moves. A power
// cut in that write may keep the first entries sorted and the rest as they were, so that a date is
// listed twice and another not at all; the open stores the pack again all the same.
TEST(Closed_Mark, TornInItsDatesCostsNoStory) {
  const Sandbox box(Sandbox_Place::Memory);
  const Installation site(box.Dir(), {.packs = 3});
  std::vector<Story> stories = Generate_Stories(20, {.seed = 3, .takes = 0, .links = 0});
  for (size_t story = 0; story < stories.size(); ++story) {
    stories[story].date = story < 10 ? 19960305 : 19960301;
  }
  std::ignore = Fill(site, stories);
  const std::vector<Raw_Story> wanted = Raw_Database(site.Main()).Stories();
  ASSERT_EQ(wanted.size(), stories.size());

  const fs::path headers = site.Main() / "header.np";
  const u64 slot = Peek<u16>(site.Main() / "curperm.np", 0) * sizeof(PACK_HDR);
  ASSERT_EQ(Peek<u16>(headers, slot + offsetof(PACK_HDR, ndates)), 2);
  const u64 dates = slot + offsetof(PACK_HDR, datetab);
  const auto later = Peek<DATE_ENTRY>(headers, dates);
  const auto earlier = Peek<DATE_ENTRY>(headers, dates + sizeof(DATE_ENTRY));
  ASSERT_GT(later.day_index, earlier.day_index);
  Poke(headers, dates, earlier);
  Poke(headers, slot, PACK_CLOSED);

  In_Own_Process([] {
    Open_Database(Opening::Service);
    ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
  });
  for (const fs::path& copy : {site.Main(), site.Backup()}) {
    const std::vector<Raw_Story> kept = Raw_Database(copy).Stories();
    EXPECT_EQ(kept.size(), wanted.size()) << copy;
    EXPECT_TRUE(kept == wanted) << copy;
    EXPECT_THAT(Check(copy), IsEmpty()) << copy;
  }
}

}  // namespace
}  // namespace karvelon::test

// The open that stores again a pack that a crash left may itself be killed, or lose its power, at
// any of its writes. Whatever runs next, the service's open, trimmox, or twinnex and then trimmox,
// ends with every story that an open never killed keeps, in both databases, byte for byte.
#include <gmock/gmock.h>

#include <map>

#include "format/layout.h"
#include "ingest/process_story.h"
#include "platform/host/console.h"
#include "rollover/pack_save.h"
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

// A ring of three: pack 0 closed, and pack 1 current, whose stories the crash leaves to be stored
// again.
constexpr u16 PACK = 1;
constexpr size_t BEFORE = 30;

// The longest text that storing takes, with a ticker line that ends in CR. Laid out again, the line
// gains an LF, and so the text that is built for its indexes is longer than storing takes.
std::string Body_At_The_Limit() {
  const std::string last = ":TICKER: QABC\r";
  const std::string line =
      "Zorbax cocoa rose in the port of Ilheus." + std::string(20, '.') + "\r\n";
  const size_t room = TEXT_LIMIT - 2 - Expected_Text({.body = last}).size();
  std::string body;
  while (body.size() + 2 * line.size() < room) body += line;
  return body + std::string(room - body.size() - 2, '.') + "\r\n" + last;
}

// Every shape of text that storing takes, above all those that a text laid out again would not
// give back: labelled lines in the body, at its start, in its middle and glued to its last line.
std::vector<Story> Shapes() {
  const std::string body = "Zorbax cocoa rose.\r\nArrivals were 155,221 bags.\r\n";
  const std::string nul{"\0", 1};
  STORY_BMS bitmap{};
  Bms_Set(bitmap, 7);
  return {
      {.body = "First line.\r\n:TICKER: ZZZ\r\nThe rest of it.\r\n"},
      {.body = "First line.\r\n:INTCKR: QABC\r\nThe rest.\r\n", .tickers = "QABC"},
      {.body = ":SUBJECT: OIL\r\nZorbax rose.\r\n"},
      {.body = ":TICKER: QFZZ\r\n"},
      {.body = "Zorbax.\r\n:PAGE: 7\r\nMore.\r\n:SUBJECT: OIL COAL\r\n", .subjects = "OIL"},
      {.body = "Zorbax rose :TICKER: QFZZ\r\n"},
      {.body = "Zorbax rose:SUBJECT: OIL", .tickers = "QABC"},
      {.body = "Zorbax rose", .tickers = "QABC", .subjects = "OIL", .trailer = ":PAGE: 7"},
      {.body = "\nzorbax\r\n", .head = "HEADLINE\r\n"},
      {.body = "\rzorbax\n", .head = "HEADLINE\r"},
      {.body = body, .head = "HEADLINE\n"},
      {.body = body, .head = "TOP\r\nSECOND"},
      {.body = "Zorbax rose" + nul + "\r\n:TICKER: QABC\r\n", .subjects = "OIL"},
      {.body = body, .head = "HEAD" + nul + "LINE\r\n\r\n"},
      {.body = std::string(130, 'z') + " rose", .tickers = "QABC"},
      {.body = std::string(119, 'z') + " :TICKER: QABC rest\r\nMore.\r\n"},
      {.body = Body_At_The_Limit()},
      {.headline = "LINK STORY: ZORBAX", .seq = NONE, .temporary = true},
      // A link of three, whose first story brings a bitmap and an EM/LNM block; and a later take.
      {.body = ":TICKER: QLNK\r\n" + body,
       .link_key = "SHAPES",
       .continued = true,
       .link_bitmap = bitmap,
       .emlnm = {"EM PART", "LNM PART", "THIRD PART"}},
      {.body = body + ":SUBJECT: OIL\r\n", .link_key = "SHAPES", .continued = true},
      {.body = body, .link_key = "SHAPES"},
      {.body = "A later take.\r\n:TICKER: QTAK\r\n", .continues = 10},
  };
}

// The shapes, each in the place of a generated story, and behind them generated stories again.
std::vector<Story> With_Shapes(std::vector<Story> stories, size_t first) {
  const std::vector<Story> shapes = Shapes();
  for (size_t i = 0; i < shapes.size(); ++i) {
    Story& story = stories.at(first + i);
    Story shape = shapes[i];
    shape.feed = story.feed;
    shape.time = story.time;
    if (shape.seq != NONE) shape.seq = story.seq;
    story = shape;
  }
  return stories;
}

// How the service left the pack.
struct Crash {
  const char* name;
  size_t committed;  // stories that the last full save wrote
  size_t later;
  bool in_full_save;  // killed inside a full save, once it had written every text; else with no
                      // save at work, behind the quick saves
};
const std::array<Crash, 2> CRASHES{{
    {"FullSave", 20, 40, true},
    {"QuickSave", 100, 160, false},
}};

using Copies = std::array<std::vector<Raw_Story>, 2>;

// The first story that differs, and what of it.
std::string First_Difference(std::span<const Raw_Story> stories,
                             std::span<const Raw_Story> wanted) {
  for (size_t i = 0; i < std::min(stories.size(), wanted.size()); ++i) {
    const Raw_Story& story = stories[i];
    const Raw_Story& other = wanted[i];
    if (story == other) continue;
    const char* what = story.text != other.text       ? "text"
                       : story.tail != other.tail     ? "EM/LNM block"
                       : story.record != other.record ? "record"
                                                      : "live or temporary";
    const auto at = std::ranges::mismatch(story.record, other.record).in1 - story.record.begin();
    return Format("story %zu (%u,%u) %s: its %s, from byte %zu of the record", i, story.id.pack,
                  story.id.story, story.headline.c_str(), what, static_cast<size_t>(at));
  }
  return stories.size() == wanted.size()
             ? ""
             : Format("%zu stories, not %zu", stories.size(), wanted.size());
}

class Recovering_Open : public testing::Test {
 protected:
  // `seq_lines`: the service numbers its stories' headlines, and adds a ":SEQ:" line to each text.
  using Edit = std::vector<Story> (*)(std::vector<Story>);
  static std::vector<Story> Unedited(std::vector<Story> stories) { return stories; }

  explicit Recovering_Open(const Crash& crash, bool seq_lines = false, Edit edit = Unedited)
      : crash_(crash),
        seq_lines_(seq_lines),
        stories_(edit(With_Shapes(Generate_Stories(BEFORE + crash.committed + crash.later),
                                  BEFORE + crash.committed + 2))) {
    In_Own_Process([&] {
      Open_Service();
      Store_Stories(std::span(stories_).first(BEFORE));
      Roll_Over();
      Store_Stories(std::span(stories_).subspan(BEFORE, crash.committed));
      ASSERT_EQ(Save_Pack(), 0);
    });
    Keep("before");
    Crash_The_Service();
  }

  // The disk as the service left it, and as a clean run of it would have: "cut" and "clean".
  void Crash_The_Service() {
    const auto store_and_save = [&] {
      Open_Service();
      Store_Stories(std::span(stories_).subspan(BEFORE + crash_.committed));
      EXPECT_EQ(Save_Pack(), 0);
    };
    Call_Trace trace;
    {
      const Interception disk;
      In_Own_Process(store_and_save);
      trace = disk.Trace();
    }
    Keep("clean");
    // The save's first write, or the first behind its last text.
    size_t save = 0;
    size_t texts = 0;
    for (size_t index = 0; index < trace.size(); ++index) {
      if (trace[index].call != Call::Write) continue;
      if (trace[index].Is_On("main/header.np") && trace[index].offset == PACK * sizeof(PACK_HDR) &&
          save == 0) {
        save = index;
      }
      if (trace[index].Is_On("main/np" + std::to_string(PACK))) texts = index;
    }
    ASSERT_GT(save, 0U);
    size_t cut = save;
    if (crash_.in_full_save) {
      cut = texts + 1;
      while (cut < trace.size() && trace[cut].call != Call::Write) ++cut;
      ASSERT_LT(cut, trace.size());
    }
    Put_Back("before");
    const Interception disk({Fault_At(trace, cut, Effect::Signal)});
    ASSERT_EQ(Exit_Status_Of(store_and_save), 128 + SIGKILL);
    Keep("cut");
  }

  void Open_Service() const {
    Seq_Lines_On = seq_lines_;
    Open_Database(Opening::Service);
  }

  void Keep(const std::string& name) const { site_.Keep(box_.Dir(), name); }
  void Put_Back(const std::string& name) const { site_.Put_Back(box_.Dir(), name); }

  // The writes that a run makes on the databases, by their place in its trace.
  static std::vector<size_t> Writes_Of(const Call_Trace& trace, size_t end = SIZE_MAX) {
    std::vector<size_t> writes;
    for (size_t index = 0; index < std::min(end, trace.size()); ++index) {
      const std::string dir = fs::path(trace[index].path).parent_path().filename();
      if (trace[index].call == Call::Write && (dir == "main" || dir == "backup")) {
        writes.push_back(index);
      }
    }
    return writes;
  }

  // The service's open, and its stop in order, which gives the Backup its current pack.
  static void Open_And_Stop() {
    In_Own_Process([] {
      Open_Database(Opening::Service);
      ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
    });
  }

  // From the crash, a clean-up that is killed at call `index` of the trace of one never killed.
  void Kill_Trimmox_At(const Call_Trace& trace, size_t index) const {
    Put_Back("cut");
    Put_Status(site_.Main(), Whole_Ring_Request(site_.Main()));
    const Run_Result killed =
        Run_Program(TRIMMOX, {.faults = {Fault_At(trace, index, Effect::Signal)}});
    ASSERT_EQ(killed.status, 128 + SIGKILL);
  }

  std::string Clean_Up() const {
    Put_Status(site_.Main(), Whole_Ring_Request(site_.Main()));
    const Run_Result run = Run_Program(TRIMMOX);
    EXPECT_EQ(run.status, 1) << run.output;
    return run.output;
  }

  // The calls of the service's open of the crashed pack; the databases are then as after that open
  // and the service's stop, never killed.
  Call_Trace Trace_Of_The_Services_Open() const {
    Put_Back("cut");
    Call_Trace trace;
    {
      const Interception disk;
      In_Own_Process([] { Open_Database(Opening::Service); });
      trace = disk.Trace();
    }
    Put_Back("cut");
    Open_And_Stop();
    return trace;
  }

  Copies Read_Both() const {
    return {Raw_Database(site_.Main()).Stories(), Raw_Database(site_.Backup()).Stories()};
  }

  // The stored bytes of the pack's texts, as far as its header counts them.
  static std::string Texts_Of(const fs::path& copy) {
    const Region area = Text_Area(PACK);
    return File_Text(copy / Db_File_Names[area.file], area.offset,
                     Raw_Database(copy).Header(PACK).txtsize);
  }

  // Both databases hold what they should, and name no story that is not their own.
  void Expect_Both(const Copies& wanted, const std::string& texts) const {
    for (const fs::path& copy : {site_.Main(), site_.Backup()}) {
      EXPECT_THAT(Check(copy), IsEmpty()) << copy;
    }
    const Copies copies = Read_Both();
    for (size_t copy = 0; copy < copies.size(); ++copy) {
      EXPECT_EQ(First_Difference(copies[copy], wanted[copy]), "")
          << (copy == 0 ? "Main" : "the Backup");
    }
    if (!texts.empty()) {
      EXPECT_TRUE(Texts_Of(site_.Main()) == texts && Texts_Of(site_.Backup()) == texts)
          << "the texts moved";
    }
  }

  const Crash& crash_;
  const bool seq_lines_;
  const Sandbox box_{Sandbox_Place::Memory};
  const Installation site_{box_.Dir(), {.packs = 3, .max_gwords = 500, .max_syms = 100}};
  const std::vector<Story> stories_;
};

// The sanitizers look for faults of another kind, and get a sample.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t SAMPLE = 8;
#else
constexpr size_t SAMPLE = 1;
#endif
constexpr size_t SHARES = 3;
constexpr size_t STEP = SHARES * SAMPLE;

class Cut_Short : public Recovering_Open,
                  public testing::WithParamInterface<std::tuple<size_t, size_t>> {
 protected:
  Cut_Short() : Recovering_Open(CRASHES.at(std::get<0>(GetParam()))) {}
  size_t Share() const { return std::get<1>(GetParam()); }
};

// One open, never killed, keeps every story and each text as the service stored it; so does the
// next after a kill at any of its writes.
TEST_P(Cut_Short, AKillAnywhereInTheServicesOpen) {
  const Call_Trace trace = Trace_Of_The_Services_Open();
  const Copies wanted = Read_Both();
  const std::string texts = Texts_Of(site_.Main());
  ASSERT_EQ(wanted[1], wanted[0]);
  // Those behind the last quick save are lost.
  const size_t all = crash_.committed + crash_.later;
  const size_t kept = crash_.in_full_save ? all : all / Hdr_Ring_Size * Hdr_Ring_Size;
  ASSERT_EQ(wanted[0].size(), BEFORE + kept);

  // The texts are those of a clean run, and so are the records of the stories that a full save
  // wrote.
  const Raw_Database clean(box_ / "clean-main");
  ASSERT_TRUE(Texts_Of(box_ / "clean-main").starts_with(texts));
  const std::vector<Raw_Story> stored = clean.Stories(PACK);
  const size_t saved = crash_.in_full_save ? stored.size() : crash_.committed;
  for (size_t story = 0; story < kept; ++story) {
    const Raw_Story& now = wanted[0].at(BEFORE + story);
    EXPECT_EQ(std::tie(now.text, now.tail, now.compressed),
              std::tie(stored[story].text, stored[story].tail, stored[story].compressed))
        << "story " << story;
    if (story < saved) {
      EXPECT_TRUE(now == stored[story]) << "story " << story;
    }
  }

  const std::vector<size_t> writes = Writes_Of(trace);
  ASSERT_GT(writes.size(), 20U);
  for (size_t write = Share() * SAMPLE; write < writes.size(); write += STEP) {
    SCOPED_TRACE(trace[writes[write]]);
    Put_Back("cut");
    {
      const Interception disk({Fault_At(trace, writes[write], Effect::Signal)});
      ASSERT_EQ(Exit_Status_Of([] { Open_Database(Opening::Service); }), 128 + SIGKILL);
    }
    Open_And_Stop();
    Expect_Both(wanted, texts);
    if (HasFailure()) return;
  }
}

// Killed once Main's pack was saved but before the Backup's was, the open leaves the Backup's
// marked, as a service that never stopped in order would, and the next start finishes it. A start
// killed elsewhere may cost the Backup the pack: it is refused, and Main keeps every story
// meanwhile. Follows the remedy, if one was given.
bool Follow_Remedy(const std::string& output, const Installation& site) {
  if (output.find("the Backup lacks stories of pack") == std::string::npos) return false;
  EXPECT_THAT(output, HasSubstr("copy the Main database over it with twinnex"));
  const Run_Result copy =
      Run_Program(TWINNEX, {.args = {site.Main().string(), site.Backup().string()}});
  EXPECT_EQ(copy.status, 0) << copy.output;
  Put_Status(site.Main(), Whole_Ring_Request(site.Main()));
  return true;
}

// A clean-up about to begin finishes the save in its open. Killed at any write of that open, it is
// run again, or twinnex first copies Main over the Backup: either ends as the run never killed.
TEST_P(Cut_Short, AKillAnywhereInTrimmoxsOpen) {
  Put_Back("cut");
  Put_Status(site_.Main(), Whole_Ring_Request(site_.Main()));
  const Run_Result clean = Run_Program(TRIMMOX, {.trace = true});
  ASSERT_EQ(clean.status, 1) << clean.output;
  // The clean-up's own rebuild cannot store again the text at the limit.
  const std::string lost = "Stories Lost = 1\n";
  ASSERT_THAT(clean.output, HasSubstr(lost));
  const Copies wanted = Read_Both();
  ASSERT_EQ(wanted[1], wanted[0]);

  // The open's writes end where the clean-up's begin, with those of its status file.
  const auto begun = std::ranges::find_if(clean.trace, [](const Traced_Call& call) {
    return call.call == Call::Write && call.Is_On("CLSTATUS.DAT");
  });
  const std::vector<size_t> writes = Writes_Of(clean.trace, begun - clean.trace.begin());
  ASSERT_GT(writes.size(), 20U);
  for (size_t write = Share() * SAMPLE; write < writes.size(); write += STEP) {
    SCOPED_TRACE(clean.trace[writes[write]]);
    ASSERT_NO_FATAL_FAILURE(Kill_Trimmox_At(clean.trace, writes[write]));
    Keep("killed");
    for (const bool copied : {false, true}) {
      SCOPED_TRACE(copied ? "twinnex, then trimmox" : "trimmox again");
      Put_Back("killed");
      if (copied) {
        const Run_Result copy =
            Run_Program(TWINNEX, {.args = {site_.Main().string(), site_.Backup().string()}});
        ASSERT_EQ(copy.status, 0) << copy.output;
      }
      Run_Result again = Run_Program(TRIMMOX);
      EXPECT_EQ(again.status, 1) << again.output;
      if (!copied && Follow_Remedy(again.output, site_)) again = Run_Program(TRIMMOX);
      EXPECT_THAT(again.output, HasSubstr(lost));
      Expect_Both(wanted, "");
    }
    if (HasFailure()) return;
  }
}

// A story of the closed pack whose later take came behind the last quick save, and so is lost: the
// take named it at once in the story's record.
constexpr size_t TAKEN = 5;
constexpr size_t LOST_TAKE = BEFORE + 257;

class Lost_Take : public Recovering_Open {
 protected:
  Lost_Take() : Recovering_Open(CRASHES[1], false, With_Lost_Take) {}
  static std::vector<Story> With_Lost_Take(std::vector<Story> stories) {
    Story& take = stories.at(LOST_TAKE);
    const Story& taken = stories.at(TAKEN);
    take = {.headline = take.headline,
            .body = take.body,
            .feed = taken.feed,
            .seq = take.seq,
            .time = take.time,
            .continues = LOST_TAKE - TAKEN};
    return stories;
  }
};

// The open clears the name once the pack is stored again, in both databases: the story that its
// number goes to next is no take of the older one.
TEST_F(Lost_Take, NamesNoStoryThatTookItsNumber) {
  const auto next_take = [&](const fs::path& copy) {
    return Raw_Database(copy).Stories(PACK - 1).at(TAKEN).take_links.next;
  };
  ASSERT_EQ(next_take(box_ / "cut-main"), (STORY_ID{PACK, LOST_TAKE - BEFORE}));
  Put_Back("cut");
  In_Own_Process([&] {
    Open_Service();
    Store_Stories(Generate_Stories(6, {.seed = 5, .takes = 0, .links = 0}));
    ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
  });
  for (const fs::path& copy : {site_.Main(), site_.Backup()}) {
    EXPECT_TRUE(next_take(copy).Is_None()) << copy;
    EXPECT_THAT(Check(copy), IsEmpty()) << copy;
  }
}

// The service killed once all texts were written, and a record that no longer fits its story: the
// open keeps the stories in front of it, and loses it and those behind.
constexpr u16 DAMAGED = 30;

class Losing : public Recovering_Open, public testing::WithParamInterface<size_t> {
 protected:
  Losing() : Recovering_Open(CRASHES[0]) {
    const Region record = Records_Area(PACK).Items<STORY_RECORD>(DAMAGED, 1);
    for (const std::string& copy : {box_ / "cut-main", box_ / "cut-backup"}) {
      Poke<u8>(fs::path(copy) / Db_File_Names[record.file],
               record.offset + offsetof(STORY_RECORD, feedId), 0);
    }
  }
};

// Trimmox killed in its open and run again counts the stories that the crash cost, unless the kill
// came once its save of the pack had begun: then the pack is saved, and nothing says what it lost
// but the lines of the killed run in DB.LOG, which name each one.
TEST_P(Losing, TrimmoxCountsWhatTheCrashCostOrTheLogNamesIt) {
  const size_t lost = crash_.committed + crash_.later - DAMAGED;
  Put_Back("cut");
  Put_Status(site_.Main(), Whole_Ring_Request(site_.Main()));
  const Run_Result clean = Run_Program(TRIMMOX, {.trace = true});
  ASSERT_THAT(clean.output, HasSubstr(Format("Stories Lost = %zu\n", lost)));
  const Copies wanted = Read_Both();

  const auto begun = std::ranges::find_if(clean.trace, [](const Traced_Call& call) {
    return call.call == Call::Write && call.Is_On("CLSTATUS.DAT");
  });
  const std::vector<size_t> writes = Writes_Of(clean.trace, begun - clean.trace.begin());
  // The start's save of the pack has begun once its mark has the new count.
  constexpr u64 COUNT_AT = PACK * sizeof(PACK_HDR) + offsetof(PACK_HDR, stor);
  const auto saving = std::ranges::find_if(writes, [&](size_t index) {
    const Traced_Call& call = clean.trace[index];
    return call.Is_On("main/header.np") && call.offset <= COUNT_AT &&
           call.offset + call.size > COUNT_AT;
  });
  ASSERT_NE(saving, writes.end());
  for (size_t write = GetParam() * SAMPLE; write < writes.size(); write += STEP) {
    SCOPED_TRACE(clean.trace[writes[write]]);
    ASSERT_NO_FATAL_FAILURE(Kill_Trimmox_At(clean.trace, writes[write]));
    Run_Result again = Run_Program(TRIMMOX);
    if (Follow_Remedy(again.output, site_)) again = Run_Program(TRIMMOX);
    const bool saved = writes[write] > *saving;
    EXPECT_THAT(again.output, HasSubstr(Format("Stories Lost = %zu\n", saved ? 0 : lost)));
    const std::string log = File_Text(site_.Home() / "DB.LOG");
    for (size_t story = DAMAGED; story < crash_.committed + crash_.later; ++story) {
      EXPECT_THAT(log,
                  HasSubstr(Format("Story (%u,%zu) lost in an interrupted save", PACK, story)));
    }
    Expect_Both(wanted, "");
    if (HasFailure()) return;
  }
}

class Numbered : public Recovering_Open {
 protected:
  Numbered() : Recovering_Open(CRASHES[0], true, Without_The_Longest) {}
  // The ":SEQ:" line would make it too long.
  static std::vector<Story> Without_The_Longest(std::vector<Story> stories) {
    for (Story& story : stories) {
      if (story.body.size() > TEXT_LIMIT / 2) story.body.resize(TEXT_LIMIT / 2);
    }
    return stories;
  }
};

// The open stores the pack again as the service stored it: its sequence numbers are in each
// headline and text already.
TEST_F(Numbered, TheOpenKeepsEachRecordAsTheServiceStoredIt) {
  Put_Back("cut");
  In_Own_Process([&] { Open_Service(); });
  const std::vector<Raw_Story> wanted = Raw_Database(box_ / "clean-main").Stories(PACK);
  ASSERT_THAT(wanted.at(0).headline, testing::MatchesRegex("[0-9]{5} .*"));
  const std::vector<Raw_Story> stories = Raw_Database(site_.Main()).Stories(PACK);
  ASSERT_EQ(stories.size(), wanted.size());
  for (size_t story = 0; story < stories.size(); ++story) {
    EXPECT_TRUE(stories[story] == wanted[story])
        << "story " << story << ": " << stories[story].headline;
  }
}

// A power cut keeps of each file what was synced, and of the rest any part, in sectors of 512
// bytes. So the disk is taken as a kill leaves it at the start of each run of syncs in the open,
// with what each file has written since its last sync put back as it was then.
enum class Loss {
  All,        // every write since
  Torn,       // what lies behind the first sector boundary past the middle of each write
  But_Marks,  // all but the writes of the headers, which carry the marks
};

// The writes since each file's last sync, before the cut, and each file's last sync.
struct Unsynced {
  std::vector<Traced_Call> writes;
  std::map<std::string, size_t> last_sync;
};
Unsynced Unsynced_At(const Call_Trace& trace, size_t cut) {
  Unsynced unsynced;
  for (size_t index = 0; index < cut; ++index) {
    const Traced_Call& call = trace[index];
    if (call.call == Call::Sync) {
      unsynced.last_sync[call.path] = index;
      std::erase_if(unsynced.writes,
                    [&](const Traced_Call& write) { return write.path == call.path; });
    }
    if (call.call == Call::Write) unsynced.writes.push_back(call);
  }
  return unsynced;
}

// The part of a write that the loss undoes. A header torn in two is not made here: the open takes
// a header that is whole or none.
std::pair<u64, u64> Undone(const Traced_Call& write, Loss loss) {
  constexpr u64 SECTOR = 512;
  const u64 end = write.offset + write.size;
  const bool header = fs::path(write.path).filename() == "header.np";
  if (loss == Loss::But_Marks && header) return {end, end};
  if (loss != Loss::Torn || header) return {write.offset, end};
  const u64 middle = write.offset + write.size / 2;
  return {std::min(end, (middle + SECTOR - 1) / SECTOR * SECTOR), end};
}

TEST_P(Cut_Short, APowerCutAnywhereInTheServicesOpen) {
  const Call_Trace trace = Trace_Of_The_Services_Open();
  const Copies wanted = Read_Both();
  const std::string texts = Texts_Of(site_.Main());

  std::vector<size_t> cuts;
  for (size_t index = 1; index < trace.size(); ++index) {
    if (trace[index].call == Call::Sync && trace[index - 1].call != Call::Sync) {
      cuts.push_back(index);
    }
  }
  ASSERT_GT(cuts.size(), 2U);
  for (const size_t cut : cuts) {
    Put_Back("cut");
    const Interception disk({Fault_At(trace, cut, Effect::Signal)});
    ASSERT_EQ(Exit_Status_Of([] { Open_Database(Opening::Service); }), 128 + SIGKILL);
    Keep(Format("cut%zu", cut));
  }
  // Where a file stood at a sync: as the kill at the start of that run of syncs left it.
  const auto synced_state = [&](size_t sync, const std::string& dir) {
    const auto after = std::ranges::upper_bound(cuts, sync);
    const bool before_all = sync == 0 || after == cuts.begin();
    return box_ / (before_all ? "cut-" + dir : Format("cut%zu-", *std::prev(after)) + dir);
  };

  for (size_t next = Share(); next < cuts.size(); next += SHARES) {
    const size_t cut = cuts[next];
    const Unsynced unsynced = Unsynced_At(trace, cut);
    for (const Loss loss : {Loss::All, Loss::Torn, Loss::But_Marks}) {
      SCOPED_TRACE(testing::Message()
                   << "cut before " << trace[cut] << ", loss " << static_cast<int>(loss));
      Put_Back(Format("cut%zu", cut));
      for (const Traced_Call& write : unsynced.writes) {
        const fs::path path = write.path;
        const std::string dir = path.parent_path().filename();
        const auto [from, end] = Undone(write, loss);
        if ((dir != "main" && dir != "backup") || from == end) continue;
        const auto sync = unsynced.last_sync.find(write.path);
        const fs::path synced =
            synced_state(sync == unsynced.last_sync.end() ? 0 : sync->second, dir);
        Patch_File(site_.Home() / dir / path.filename(), from,
                   File_Text(synced / path.filename(), from, end - from));
      }
      Open_And_Stop();
      Expect_Both(wanted, texts);
      if (HasFailure()) return;
    }
  }
}

std::string Sweep_Name(const testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
  return std::string(CRASHES.at(std::get<0>(info.param)).name) + "Share" +
         std::to_string(std::get<1>(info.param));
}
INSTANTIATE_TEST_SUITE_P(Of, Losing, testing::Range<size_t>(0, SHARES),
                         [](const auto& param) { return "Share" + std::to_string(param.param); });
INSTANTIATE_TEST_SUITE_P(Behind, Cut_Short,
                         testing::Combine(testing::Range<size_t>(0, CRASHES.size()),
                                          testing::Range<size_t>(0, SHARES)),
                         Sweep_Name);

}  // namespace
}  // namespace karvelon::test

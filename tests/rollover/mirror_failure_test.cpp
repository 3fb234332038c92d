// The promise of the mirror: whatever goes wrong with the Backup, Main goes on as if nothing had
// gone wrong, and the Backup claims no pack that it did not receive, through restarts, roll-overs
// and saves, until it is copied anew.
#include <gmock/gmock.h>

#include <set>

#include "ingest/links/linking.h"
#include "ingest/process_story.h"
#include "ingest/story_state.h"
#include "open/db_open.h"
#include "rollover/at_rest.h"
#include "rollover/pack_save.h"
#include "rollover/rollover.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"
#include "support/checker/raw_database.h"
#include "support/faults/faults.h"
#include "support/sandbox.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

using testing::AnyOf;
using testing::IsEmpty;

// Stories for a quick save and a roll-over. Beyond each come the end of a link and a take that
// reach back over it, so that older records are changed in a file and not only in memory. Two short
// packs follow, so that the ring of three wraps, and that roll-over writes both dictionaries.
std::vector<Story> Service_Day() {
  std::vector<Story> stories = Generate_Stories(186, {.per_pack = 140});
  stories[stories.size() - 12].starts_pack = true;
  stories[stories.size() - 6].starts_pack = true;
  const auto insert = [&](size_t place, Story story) {
    story.seq = static_cast<u16>(60000 + stories.size());
    story.time = stories[place - 1].time;
    stories.insert(stories.begin() + static_cast<ptrdiff_t>(place), story);
  };
  const auto around = [&](size_t first_after, const std::string& link) {
    insert(first_after, {.headline = "LINK PART", .link_key = link, .continued = true});
    insert(first_after, {.headline = "LINK PART", .link_key = link, .continued = true});
    insert(first_after + 3, {.headline = "LINK END", .link_key = link});
    insert(first_after + 4, {.headline = "LATER TAKE", .continues = 6});
  };
  around(Hdr_Ring_Size - 2, "SAVED");  // the quick save follows story Hdr_Ring_Size - 1
  around(static_cast<size_t>(std::ranges::find_if(stories, &Story::starts_pack) - stories.begin()),
         "ROLLED");
  return stories;
}

// Stories for the day after, each pair of saves, and the two roll-overs between them.
std::vector<Story> Next_Day() {
  constexpr size_t FIRST_DAY = 186;
  std::vector<Story> stories = Generate_Stories(FIRST_DAY + 30, {.per_pack = 140});
  stories.erase(stories.begin(), stories.begin() + FIRST_DAY);
  stories[10].starts_pack = true;
  stories[20].starts_pack = true;
  return stories;
}

// Called behind each library call with its name and result; false ends the run.
using After_Call = std::function<bool(const char* name, int rc)>;

// How the first day of the service ends: with its saves, or killed before them.
enum class Ending : u8 { Stop, Kill };

// Db_Open's result is taken to be the reason that it leaves in db_errno.
int Open_For_Service() {
  Index_Numbers_On = true;
  New_Subject_Coding = true;
  const int opened = Db_Open(false);
  return opened == DB_FAILED ? db_errno : opened;
}

// Stores the stories as the service does, mirror and all.
bool Store_Day(std::span<const Story> stories, const After_Call& after) {
  for (const Story& story : stories) {
    if (story.starts_pack && !after("Rollover_Pack", Rollover_Pack())) return false;
    Story_Input input = Input_For(story);
    int rc = Offer_Story(story, input);
    if (rc == DB_PACK_FULL) {
      if (!after("Rollover_Pack", Rollover_Pack())) return false;
      rc = Offer_Story(story, input);
    }
    if (!after("Process_Story", rc)) return false;
    if (CURPACK.cur_hdr->stor % Hdr_Ring_Size == 0 &&
        !after("Quick_Save_Current_Pack", Quick_Save_Current_Pack())) {
      return false;
    }
    while (Find_Closed_Link(Last_Story_Minute)) {
      if (!after("Release_Link", Release_Link(Selected_Link))) return false;
    }
  }
  return true;
}

// The first day, which ends with the save for sole use and a full save. Killed, it ends before
// them, and the process writes nothing more, as a kill leaves the files.
void Run_Service(std::span<const Story> stories, const After_Call& after,
                 Ending ending = Ending::Stop) {
  if (!after("Db_Open", Open_For_Service())) return;
  if (!Store_Day(stories, after) || ending == Ending::Kill) return;
  if (!after("Save_Pack_Sole_Use", Save_Pack(Save_Kind::Sole_Use))) return;
  after("Save_Pack", Save_Pack());
}

// The day after, in a process of its own: its first stories and both saves, then two roll-overs
// and both saves again. `saved` is called behind each pair.
void Run_Next_Day(const After_Call& after, const std::function<void()>& saved) {
  if (!after("Db_Open", Open_For_Service())) return;
  const std::vector<Story> stories = Next_Day();
  const auto first =
      static_cast<ptrdiff_t>(std::ranges::find_if(stories, &Story::starts_pack) - stories.begin());
  for (const auto part : {std::span(stories).first(first), std::span(stories).subspan(first)}) {
    if (!Store_Day(part, after) || !after("Save_Pack", Save_Pack()) ||
        !after("Save_Pack_Sole_Use", Save_Pack(Save_Kind::Sole_Use))) {
      return;
    }
    saved();
  }
}

// A call on the Backup in a clean run, and the fault that strikes it in another.
struct Step {
  Fault fault;
  size_t made_by;  // the number of the library call, from 0
  size_t index;    // in the trace
  u64 size;        // of the write, or for an open of the write that follows it
};

// The save jobs run side by side, so only the order within each file holds from run to run.
auto Order_Of(const Step& step) {
  return std::tie(step.made_by, step.fault.file, step.fault.call, step.fault.nth);
}

// Steps of the same kind on the same file with the same size, within calls of the same function,
// are taken to come from the same place in the code.
auto Site_Of(const Step& step, const std::vector<std::string>& names) {
  return std::tuple(names[step.made_by], step.fault.call, step.fault.file, step.size);
}

// The library calls of a run, by number: each one's name, and the length of the trace at its end.
struct Made_Calls {
  std::vector<std::string> names;
  std::vector<size_t> ends;
};

std::vector<Step> Steps_Of(const Call_Trace& trace, const Made_Calls& calls,
                           const fs::path& backup) {
  std::vector<Step> steps;
  size_t index = 0;
  for (size_t call = 0; call < calls.ends.size(); ++call) {
    for (; index < calls.ends[call]; ++index) {
      const Traced_Call& traced = trace[index];
      // A close is where a file system may tell of a write that it could not keep.
      const bool kind = traced.call == Call::Open || traced.call == Call::Write ||
                        traced.call == Call::Sync || traced.call == Call::Close;
      if (!kind || fs::path(traced.path).parent_path() != backup) continue;
      const auto write = std::find_if(trace.begin() + index, trace.end(), [&](const auto& later) {
        return later.call == Call::Write && later.path == traced.path;
      });
      steps.push_back(
          {Fault_At(trace, index), call, index, write == trace.end() ? 0 : write->size});
    }
  }
  std::ranges::sort(steps, [](const Step& a, const Step& b) { return Order_Of(a) < Order_Of(b); });
  return steps;
}

// Every step in release. The sanitizers look for faults of another kind, and get every site once
// and every sixteenth step of the rest.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SAMPLED = true;
#else
constexpr bool SAMPLED = false;
#endif
// Each share is a test of its own, and short enough to stay well inside its limit on a busy
// machine.
constexpr int SHARES = 32;
constexpr size_t STRIDE = 16;

std::vector<Step> Sample_Of(const std::vector<Step>& steps, const std::vector<std::string>& names) {
  if (!SAMPLED) return steps;
  std::vector<Step> sample;
  std::set<decltype(Site_Of(steps[0], names))> sites;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (sites.insert(Site_Of(steps[i], names)).second || i % STRIDE == 0) {
      sample.push_back(steps[i]);
    }
  }
  return sample;
}

// What the Backup must hold of a pack that it marks complete: what Main holds, but for the feeds'
// bitmaps, which the Backup's closed packs have narrowed to the live stories.
struct Pack_Image {
  Raw_Header header;
  std::vector<Raw_Story> stories;
  Raw_Words words;
  std::map<u32, Members> symbols;
  std::map<u16, Members> subjects;
  std::vector<Raw_Name> names;
  std::vector<std::pair<u16, u16>> minutes;
  std::vector<Members> feeds, profiles, users;
  std::vector<Raw_Count> counts;  // of the feeds and the users
};

// The fields that a pack's header claims, with the parts of its text area.
auto Claims_Of(const Raw_Header& hdr) {
  return std::tie(hdr.stor, hdr.cwrd, hdr.cdbuf, hdr.lwrd, hdr.lbyte, hdr.gwrd, hdr.lgdbf,
                  hdr.wrefs, hdr.dt, hdr.time, hdr.subj, hdr.syms, hdr.lsym, hdr.live,
                  hdr.temporary, hdr.segments, hdr.txtsize, hdr.days, hdr.dates);
}

bool operator==(const Pack_Image& a, const Pack_Image& b) {
  const auto parts = [](const Pack_Image& image) {
    return std::tie(image.stories, image.words, image.symbols, image.subjects, image.names,
                    image.minutes, image.feeds, image.profiles, image.users, image.counts);
  };
  return Claims_Of(a.header) == Claims_Of(b.header) && parts(a) == parts(b);
}

Pack_Image Image_Of(const Raw_Database& db, u16 pack) {
  Pack_Image image{db.Header(pack),
                   db.Stories(pack),
                   db.Words(pack),
                   db.Symbols(pack),
                   db.Subjects(pack),
                   db.Names(pack),
                   db.Minutes(pack),
                   db.Bitmaps(Owner::Feed, pack),
                   db.Bitmaps(Owner::Profile, pack),
                   db.Bitmaps(Owner::User, pack),
                   {}};
  for (Members& feed : image.feeds) {
    std::erase_if(feed,
                  [&](u16 story) { return !std::ranges::binary_search(image.header.live, story); });
  }
  // The users' bitmaps and counts are made as a pack closes: those of the current pack are what
  // it left when it closed before.
  const bool current = pack == db.Current();
  if (current) image.users.clear();
  for (const auto& [kind, owners] : {std::pair{Owner::Feed, 32}, std::pair{Owner::User, 256}}) {
    if (current && kind == Owner::User) continue;
    for (u16 owner = 0; owner < owners; ++owner)
      image.counts.push_back(db.Count(kind, owner, pack));
  }
  return image;
}

void Expect_Same(const Pack_Image& main, const Pack_Image& backup) {
  EXPECT_TRUE(Claims_Of(backup.header) == Claims_Of(main.header)) << "the header";
  EXPECT_TRUE(backup.stories == main.stories) << "the stories";
  EXPECT_TRUE(backup.words == main.words) << "the words";
  EXPECT_EQ(backup.symbols, main.symbols);
  EXPECT_EQ(backup.subjects, main.subjects);
  EXPECT_EQ(backup.names, main.names);
  EXPECT_EQ(backup.minutes, main.minutes);
  EXPECT_EQ(backup.feeds, main.feeds);
  EXPECT_EQ(backup.profiles, main.profiles);
  EXPECT_EQ(backup.users, main.users);
  EXPECT_TRUE(backup.counts == main.counts) << "the feeds' and users' counts";
}

bool Same_Dictionary(const Raw_Dictionary& a, const Raw_Dictionary& b) {
  return std::tie(a.symbols, a.subjects, a.words, a.core) ==
         std::tie(b.symbols, b.subjects, b.words, b.core);
}

// Every pack that the Backup marks complete is as Main has it, either before the call or after it,
// and so is the dictionary that an open of the Backup would read. Its ring names a pack that it
// holds as Main does.
void Expect_Backup_Claims_Only_What_It_Holds(const fs::path& main_before,
                                             const fs::path& main_after,
                                             const fs::path& backup_dir) {
  try {
    const Raw_Database before(main_before);
    const Raw_Database after(main_after);
    // Where a ring of odd size wraps, the pack that closes and the one that opens read the same
    // dictionary file, so it is rewritten under a ring that names it. A failure then leaves a file
    // that an open refuses, and no copy may be read past that.
    const u16 ring = Peek<u16>(backup_dir / "curperm.np", 0);
    const char* file = ring % 2 == 0 ? "glob0.dic" : "glob1.dic";
    if (Peek<u8>(backup_dir / file, 0) == 1) {
      EXPECT_TRUE(before.Packs() % 2 == 1 && ring == before.Packs() - 1 && after.Current() == 0)
          << "the Backup's ring names a dictionary half written";
      return;
    }
    const Raw_Database backup(backup_dir);
    EXPECT_TRUE(Same_Dictionary(backup.Dictionary(), before.Dictionary()) ||
                Same_Dictionary(backup.Dictionary(), after.Dictionary()))
        << "the Backup's ring, on pack " << backup.Current() << ", names a dictionary of neither";
    // The ring stands where it stood, or has moved on with Main's to a pack that it has emptied.
    EXPECT_TRUE(ring == before.Current() || ring == after.Current())
        << "the Backup's ring names pack " << ring;
    if (ring != before.Current() && backup.Header(ring).Holds_Stories()) {
      SCOPED_TRACE("the pack that the Backup's ring has moved to");
      Expect_Same(Image_Of(after, ring), Image_Of(backup, ring));
    }
    for (u16 pack = 0; pack < backup.Packs(); ++pack) {
      if (!backup.Header(pack).Holds_Stories()) continue;
      SCOPED_TRACE("pack " + std::to_string(pack) + " of the Backup");
      const Pack_Image image = Image_Of(backup, pack);
      if (image == Image_Of(before, pack)) continue;
      Expect_Same(Image_Of(after, pack), image);
    }
  } catch (const std::runtime_error& error) {
    ADD_FAILURE() << error.what();
  }
}

// The runs of bytes in which two copies of a file differ, for the first few.
std::string Differences(const fs::path& expected, const fs::path& found) {
  std::ostringstream text;
  for (const std::string& file : Changed_Files(expected, found)) {
    text << "\n  " << file << ':';
    const auto ranges = Changed_Ranges(expected / file, found / file);
    for (size_t i = 0; i < std::min<size_t>(ranges.size(), 4); ++i) {
      text << " [" << ranges[i].begin << ", " << ranges[i].end << ')';
    }
    if (ranges.size() > 4) text << " and " << ranges.size() - 4 << " more";
  }
  return text.str();
}

// Where an odd ring wraps, a failure may leave the dictionary that the Backup's ring names half
// written (above): then no pack of the Backup can be read.
bool Names_A_Whole_Dictionary(const fs::path& dir) {
  const u16 ring = Peek<u16>(dir / "curperm.np", 0);
  return Peek<u8>(dir / (ring % 2 == 0 ? "glob0.dic" : "glob1.dic"), 0) != 1;
}

// Read from its header alone, which the dictionary does not decide.
bool Holds_Stories(const fs::path& dir, u16 pack) {
  const u64 header = u64{sizeof(PACK_HDR)} * pack;
  return Peek<u8>(dir / "header.np", header) == 0 &&
         Peek<u16>(dir / "header.np", header + 0x0A) != 0;
}

// At rest, from outside: every pack that the Backup holds is as Main holds it. Gives those that
// Main holds and the Backup does not. A Backup that holds no pack need not have a dictionary.
std::set<u16> Expect_Backup_Holds_Only_What_Main_Does(const fs::path& main_dir,
                                                      const fs::path& backup_dir) {
  std::set<u16> lacking;
  try {
    const Raw_Database main(main_dir);
    std::optional<Raw_Database> backup;
    for (u16 pack = 0; pack < main.Packs(); ++pack) {
      const bool held = Holds_Stories(backup_dir, pack);
      if (!held && main.Header(pack).Holds_Stories()) lacking.insert(pack);
      if (!held || !Names_A_Whole_Dictionary(backup_dir)) continue;
      if (!backup) backup.emplace(backup_dir);
      SCOPED_TRACE("pack " + std::to_string(pack) + " of the Backup");
      Expect_Same(Image_Of(main, pack), Image_Of(*backup, pack));
    }
  } catch (const std::runtime_error& error) {
    ADD_FAILURE() << error.what();
  }
  return lacking;
}

// How often the log has told the operator that the Backup lacks each pack.
std::map<u16, int> Packs_Told() {
  const std::string told = "The Backup missed a write of pack ";
  std::map<u16, int> packs;
  for (const char* file : {"DB.LAG", "DB.LOG"}) {
    if (!fs::exists(file)) continue;
    std::istringstream log(File_Text(file));
    for (std::string line; std::getline(log, line);) {
      const size_t at = line.find(told);
      if (at != std::string::npos)
        ++packs[static_cast<u16>(std::stoi(line.substr(at + told.size())))];
    }
  }
  return packs;
}

class Mirror_Failure : public testing::TestWithParam<int> {
 protected:
  const Installation& Site() const { return site_; }

  Mirror_Failure() {
    for (const char* part : {"home", "main", "backup"}) Copy_Directory(Part(part), Kept(part));
  }

  void Start_Afresh() const {
    for (const char* part : {"home", "main", "backup"}) Copy_Directory(Kept(part), Part(part));
  }

  // A run of its own, on the databases as they were at first.
  void Run(const std::function<void()>& body) const {
    Start_Afresh();
    In_Site(body);
  }

  void In_Site(const std::function<void()>& body) const {
    In_Own_Process([&] {
      site_.Enter();
      body();
    });
  }

  // The library calls of a clean run, and its trace.
  Made_Calls Trace_A_Clean_Run(Call_Trace& trace) const {
    const fs::path calls_file = sandbox_.Dir() / "calls";
    Start_Afresh();
    {
      const Interception disk;
      In_Site([&] {
        std::string lines;
        Run_Service(stories_, [&](const char* name, int rc) {
          EXPECT_GE(rc, 0) << name;
          lines += std::string(name) + ' ' + std::to_string(disk.Calls()) + '\n';
          return rc >= 0;
        });
        Put_File(calls_file, lines);
      });
      trace = disk.Trace();
    }
    Expect_Backup_Claims_Only_What_It_Holds(site_.Main(), site_.Main(), site_.Backup());
    Made_Calls calls;
    std::istringstream lines(File_Text(calls_file));
    std::string name;
    for (size_t end = 0; lines >> name >> end;) {
      calls.names.push_back(name);
      calls.ends.push_back(end);
    }
    return calls;
  }

  fs::path Main_After(size_t call) const { return sandbox_.Dir() / "after" / std::to_string(call); }
  fs::path Main_Before(size_t call) const {
    return call == 0 ? Kept("main") : Main_After(call - 1);
  }

  // Keeps Main as a clean run leaves it after each of these calls.
  void Remember_Main_After(const std::set<size_t>& calls) const {
    if (calls.empty()) return;
    Run([&] {
      size_t call = 0;
      Run_Service(stories_, [&](const char* /*name*/, int rc) {
        if (calls.contains(call)) Copy_Directory(site_.Main(), Main_After(call));
        ++call;
        return rc >= 0 && call <= *calls.rbegin();
      });
    });
  }

  // Both days of a clean run with each ending, and Main as they leave it. The Backup holds all that
  // Main holds, and the operator is told nothing.
  void Remember_Clean_Days() const {
    for (const Ending ending : {Ending::Stop, Ending::Kill}) {
      SCOPED_TRACE(ending == Ending::Stop ? "a clean run, stopped" : "a clean run, killed");
      Run([&] {
        Run_Service(
            stories_, [](const char* name, int rc) { return rc >= 0 || Failed(name, rc); }, ending);
      });
      In_Site([&] {
        Run_Next_Day([](const char* name, int rc) { return rc >= 0 || Failed(name, rc); }, [] {});
      });
      Copy_Directory(site_.Main(), Main_After_Both_Days(ending));
      EXPECT_THAT(Expect_Backup_Holds_Only_What_Main_Does(site_.Main(), site_.Backup()), IsEmpty());
      EXPECT_THAT(In_Home(Packs_Told), IsEmpty());
    }
  }

  // In a run of its own. The call that meets the failure succeeds, and Main then holds what a clean
  // run has written by the end of that call: Main does not wait for the Backup, and refuses it no
  // story. A roll-over or a save must not stop at the Backup, or Main's pack would be left marked
  // as being saved, and the next open would empty it. The day goes on to its end, and the day
  // after, which begins with an open, takes every story too. Then the Backup holds no pack that
  // differs from Main's, and the operator has been told of each that it lacks, once.
  void Expect_Main_To_Go_On(const Fault& fault, size_t made_by, Ending ending) const {
    Run([&] {
      const Interception disk({fault});
      size_t call = 0;
      bool met = false;
      Run_Service(
          stories_,
          [&](const char* name, int rc) {
            if (!met && disk.Struck()) {
              met = true;
              EXPECT_EQ(call, made_by) << name;
              Expect_All_At_Rest();
              EXPECT_THAT(Changed_Files(Main_After(made_by), site_.Main()), IsEmpty())
                  << "after " << name << ':' << Differences(Main_After(made_by), site_.Main());
              SCOPED_TRACE(std::string("after ") + name);
              Expect_Backup_Claims_Only_What_It_Holds(Main_Before(made_by), site_.Main(),
                                                      site_.Backup());
            }
            ++call;
            return rc >= 0 || Failed(name, rc);
          },
          ending);
      EXPECT_TRUE(met) << "nothing struck";
    });
    {
      SCOPED_TRACE("the end of the day");
      std::ignore = Expect_Backup_Holds_Only_What_Main_Does(site_.Main(), site_.Backup());
    }
    // The day after fills the two packs that follow anew, and the Backup takes them whole.
    const u16 last_of_day = Peek<u16>(site_.Main() / "curperm.np", 0);
    const std::set<u16> refilled{static_cast<u16>((last_of_day + 1) % 3),
                                 static_cast<u16>((last_of_day + 2) % 3)};
    In_Site([&] {
      Run_Next_Day([](const char* name, int rc) { return rc >= 0 || Failed(name, rc); },
                   [&] {
                     SCOPED_TRACE("a save of the day after");
                     std::ignore =
                         Expect_Backup_Holds_Only_What_Main_Does(site_.Main(), site_.Backup());
                   });
    });
    EXPECT_THAT(Changed_Files(Main_After_Both_Days(ending), site_.Main()), IsEmpty())
        << "after the day after:" << Differences(Main_After_Both_Days(ending), site_.Main());
    const std::map<u16, int> told = In_Home(Packs_Told);
    for (const u16 pack : Expect_Backup_Holds_Only_What_Main_Does(site_.Main(), site_.Backup())) {
      EXPECT_TRUE(told.contains(pack)) << "the Backup lacks pack " << pack << ", untold";
      EXPECT_FALSE(refilled.contains(pack)) << "the Backup lacks pack " << pack << ", refilled";
    }
    for (const auto& [pack, times] : told) {
      EXPECT_EQ(times, 1) << "told " << times << " times of pack " << pack;
    }
  }

  fs::path Part(const std::string& part) const {
    return part == "home" ? site_.Home() : site_.Home() / part;
  }
  fs::path Scratch(const std::string& name) const { return sandbox_.Dir() / name; }

 private:
  fs::path Kept(const std::string& part) const { return sandbox_.Dir() / "start" / part; }
  fs::path Main_After_Both_Days(Ending ending) const {
    return sandbox_.Dir() / (ending == Ending::Stop ? "stopped" : "killed");
  }

 protected:
  // The log lies in the site's home.
  template <class Result>
  Result In_Home(Result (*read)()) const {
    const fs::path here = fs::current_path();
    fs::current_path(site_.Home());
    Result result = read();
    fs::current_path(here);
    return result;
  }

  static bool Failed(const char* name, int rc) {
    ADD_FAILURE() << name << " gave " << rc;
    return false;
  }

 private:
  // Each step copies, writes and syncs both databases twice over.
  const Sandbox sandbox_{Sandbox_Place::Memory};
  const Installation site_{sandbox_ / "site", {.packs = 3}};
  const std::vector<Story> stories_ = Service_Day();
};

TEST_P(Mirror_Failure, CostsMainNothingAndLeavesTheBackupHonestThroughARestart) {
  Call_Trace trace;
  const Made_Calls calls = Trace_A_Clean_Run(trace);
  const std::vector<Step> steps = Steps_Of(trace, calls, Site().Backup());
  std::set<std::string> mirroring;
  for (const Step& step : steps) mirroring.insert(calls.names[step.made_by]);
  ASSERT_THAT(mirroring, testing::IsSupersetOf(
                             {"Db_Open", "Process_Story", "Quick_Save_Current_Pack", "Release_Link",
                              "Rollover_Pack", "Save_Pack_Sole_Use", "Save_Pack"}));
  Remember_Clean_Days();

  const std::vector<Step> sample = Sample_Of(steps, calls.names);
  std::vector<std::pair<Step, Ending>> share;
  // A killed day ends before its two saves.
  const size_t first_save = calls.names.size() - 2;
  for (size_t i = GetParam(); i < sample.size(); i += SHARES) {
    const bool killed = i / SHARES % 2 == 1 && sample[i].made_by < first_save;
    share.emplace_back(sample[i], killed ? Ending::Kill : Ending::Stop);
  }
  std::set<size_t> numbers;
  for (const auto& [step, ending] : share) {
    numbers.insert(step.made_by);
    if (step.made_by != 0) numbers.insert(step.made_by - 1);
  }
  Remember_Main_After(numbers);

  for (const auto& [step, ending] : share) {
    SCOPED_TRACE(trace[step.index]);
    SCOPED_TRACE(ending == Ending::Stop ? "stopped" : "killed");
    Expect_Main_To_Go_On(step.fault, step.made_by, ending);
  }
}

INSTANTIATE_TEST_SUITE_P(MirrorFailure, Mirror_Failure, testing::Range(0, SHARES),
                         [](const auto& share) { return "Share" + std::to_string(share.param); });

// A file of the Backup cut short behind the service's back, between one day and the next.
class Short_Backup_File : public Mirror_Failure {
 protected:
  void Keep_Day_One() const {
    for (const char* part : {"home", "main", "backup"}) Copy_Directory(Part(part), Day_One(part));
  }
  void Back_To_Day_One() const {
    for (const char* part : {"home", "main", "backup"}) Copy_Directory(Day_One(part), Part(part));
  }

  // The day after, as an operator would meet it: to its end, whatever the library says. Behind
  // each pair of saves, the Backup holds no pack that differs from Main's.
  void Run_Day_Two() const {
    In_Site([&] {
      Run_Next_Day([](const char* /*name*/, int rc) { return rc >= 0; },
                   [&] {
                     SCOPED_TRACE("a save of the day after");
                     std::ignore =
                         Expect_Backup_Holds_Only_What_Main_Does(Site().Main(), Site().Backup());
                   });
    });
  }

  // How often the log names a file of the Backup as too short.
  int Times_Told_Short(const std::string& file) const {
    const std::string told = (Site().Backup() / file).string() + " is too short";
    int times = 0;
    for (const char* log : {"DB.LAG", "DB.LOG"}) {
      if (!fs::exists(Part("home") / log)) continue;
      const std::string text = File_Text(Part("home") / log);
      for (size_t at = text.find(told); at != std::string::npos; at = text.find(told, at + 1)) {
        times += text.compare(at + told.size(), 1, ".") == 0 ? 1 : 0;
      }
    }
    return times;
  }

 private:
  fs::path Day_One(const std::string& part) const { return Scratch("day one") / part; }
};

TEST_F(Short_Backup_File, DisownsWhatItLacksTellsOnceAndCostsMainNothing) {
  const Interception no_syncs;
  Run([] {
    Run_Service(Service_Day(),
                [](const char* name, int rc) { return rc >= 0 || Failed(name, rc); });
  });
  Keep_Day_One();
  Run_Day_Two();
  const fs::path clean = Scratch("clean day two");
  Copy_Directory(Site().Main(), clean);
  EXPECT_THAT(Expect_Backup_Holds_Only_What_Main_Does(Site().Main(), Site().Backup()), IsEmpty());
  EXPECT_THAT(In_Home(Packs_Told), IsEmpty());

  // The sanitizers get every third case.
  size_t number = 0;
  for (const std::string file : Db_File_Names) {
    const u64 size = fs::file_size(Site().Backup() / file);
    for (const u64 cut : {u64{0}, size / 2}) {
      if (SAMPLED && number++ % 3 != 0) continue;
      SCOPED_TRACE(file + " cut to " + std::to_string(cut) + " of " + std::to_string(size));
      Back_To_Day_One();
      fs::resize_file(Site().Backup() / file, cut);
      Run_Day_Two();
      EXPECT_THAT(Changed_Files(clean, Site().Main()), IsEmpty());
      const std::map<u16, int> told = In_Home(Packs_Told);
      for (const u16 pack :
           Expect_Backup_Holds_Only_What_Main_Does(Site().Main(), Site().Backup())) {
        EXPECT_TRUE(told.contains(pack)) << "the Backup lacks pack " << pack << ", untold";
      }
      for (const auto& [pack, times] : told) {
        EXPECT_EQ(times, 1) << "told " << times << " times of pack " << pack;
      }
      // A file that only holds the end byte is whole at any length.
      const int short_at_first = size > 1 ? 1 : 0;
      EXPECT_EQ(Times_Told_Short(file), short_at_first);

      // The next open finds the file lengthened or written whole, or else tells of it again. Of
      // the packs that the Backup still holds disowned, it does not tell again.
      const bool still_short = fs::file_size(Site().Backup() / file) + 1 < size;
      std::map<u16, int> known;
      const Raw_Database backup(Site().Backup());
      for (const auto& [pack, times] : told) {
        const Raw_Header hdr = backup.Header(pack);
        if (hdr.state != PACK_COMPLETE && hdr.stor == 0) known[pack] = times;
      }
      In_Site([] { EXPECT_EQ(Open_For_Service(), DB_OK); });
      SCOPED_TRACE("the next open");
      std::ignore = Expect_Backup_Holds_Only_What_Main_Does(Site().Main(), Site().Backup());
      EXPECT_EQ(Times_Told_Short(file), short_at_first + (still_short ? 1 : 0));
      const std::map<u16, int> told_after = In_Home(Packs_Told);
      for (const auto& [pack, times] : known) {
        EXPECT_EQ(told_after.at(pack), times) << "told again of pack " << pack;
      }
    }
  }
}

TEST_F(Short_Backup_File, ThatIsMissingStillFailsTheOpen) {
  fs::remove(Site().Backup() / "cdict.np");
  In_Site([] { EXPECT_EQ(Open_For_Service(), DB_FILE_MISSING); });
}

}  // namespace
}  // namespace karvelon::test

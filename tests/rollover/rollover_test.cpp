#include "rollover/rollover.h"

#include <gmock/gmock.h>

#include <sstream>
#include <thread>

#include "format/keys.h"
#include "ingest/records/story_records.h"
#include "ingest/terms/symbol_code.h"
#include "ingest/words/word_index.h"
#include "rollover/at_rest.h"
#include "rollover/new_pack.h"
#include "rollover/pack_save.h"
#include "storage/query_gate.h"
#include "storage/settings.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/local_dict.h"
#include "storage/tables/perm_area.h"
#include "storage/write_job.h"
#include "support/checker/check.h"
#include "support/checker/raw_database.h"
#include "support/faults/faults.h"
#include "support/sandbox.h"
#include "support/stories/generator.h"
#include "support/stories/vocabulary.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr u32 PER_PACK = 40;

// A pack's indexes, in a form that closing it must not change.
struct Indexes {
  std::map<u16, Raw_Postings> core_words;
  std::map<std::string, Raw_Postings> other_words;
  std::map<u32, Members> symbols;
  std::map<u16, Members> subjects;
  bool operator==(const Indexes&) const = default;
};

Indexes Indexes_Of(const Raw_Database& db, u16 pack) {
  Raw_Words words = db.Words(pack);
  words.global.merge(words.local);
  EXPECT_THAT(words.local, IsEmpty()) << "words that are both global and local";
  return {words.core, words.global, db.Symbols(pack), db.Subjects(pack)};
}

void Expect_Stories_Indexed(const Raw_Database& db, u16 pack, std::span<const Story> stories) {
  std::map<u32, Members> symbols = db.Symbols(pack);
  std::vector<Raw_Name> names;
  for (u16 number = 0; number < stories.size(); ++number) {
    const Story& story = stories[number];
    const u32 date = story.date != 0 ? story.date : story.time.Date();
    names.push_back({Date_Index(date), story.seq, story.feed, number});
    for (const std::string_view ticker : Split_At_Blanks(story.tickers)) {
      EXPECT_THAT(symbols[Encode_Symbol(ticker)], Contains(number)) << ticker;
    }
  }
  std::ranges::sort(names);
  EXPECT_EQ(db.Names(pack), names);
}

// The dictionary must name exactly the packs whose indexes use each entry.
void Expect_Pack_Sets(const Raw_Database& db, const std::map<u16, Indexes>& closed) {
  const auto packs_with = [&](auto table, const auto& key) {
    Members packs;
    for (const auto& [pack, indexes] : closed) {
      if ((indexes.*table).contains(key)) packs.push_back(pack);
    }
    return packs;
  };
  const auto expect_subset = [](const Raw_Dictionary::Entry& entry, const Members& users) {
    EXPECT_TRUE(std::ranges::includes(users, entry.packs)) << entry.word << entry.symbol;
    EXPECT_EQ(entry.count, entry.packs.size());
  };
  const Raw_Dictionary& dict = db.Dictionary();
  for (const auto& [code, entry] : dict.core) {
    EXPECT_EQ(entry.packs, packs_with(&Indexes::core_words, code));
  }
  for (const auto& [code, entry] : dict.subjects) {
    EXPECT_EQ(entry.packs, packs_with(&Indexes::subjects, code));
  }
  // These two may also be local in a pack that closed while there was no room.
  for (const auto& [slot, entry] : dict.words) {
    expect_subset(entry, packs_with(&Indexes::other_words, entry.word));
  }
  for (const auto& [slot, entry] : dict.symbols) {
    expect_subset(entry, packs_with(&Indexes::symbols, entry.symbol));
  }
}

// What searches use of the closed packs without reading a file.
std::string Closed_Packs_In_Memory() {
  std::string image;
  const auto add_samples = [&](const auto& sparse) {
    image += Text_Of(Bytes_Of(sparse.key, sparse.count == 0 ? 0 : sparse.count + 1));
  };
  for (u16 back = 1; back < npacks; ++back) {
    const u16 pack = Pack_Before(CURPACK.cur_packid, back);
    add_samples(Sparse_Sym[pack]);
    add_samples(Sparse_Subj[pack]);
    add_samples(Sparse_Gword[pack]);
    image += Stored_Form(Pack_Hdrs[pack]) + Stored_Form(Cdict_Tails[pack]);
    image += Text_Of(Bytes_Of(Local_Sym_Tabs[pack], Pack_Hdrs[pack].lsym));
    image += Text_Of(Bytes_Of(Pack_Lgdict[pack]->offsets));
    image += Text_Of(Bytes_Of(Pack_Lgdict[pack]->text));
  }
  return image;
}

struct Ring_Case {
  const char* name;
  Installation_Options options;
};
void PrintTo(const Ring_Case& ring, std::ostream* out) { *out << ring.name; }

class Ring : public testing::TestWithParam<Ring_Case> {
 protected:
  const Sandbox sandbox_;
  const Installation site_{sandbox_.Dir(), GetParam().options};
  const u16 packs_ = GetParam().options.packs;
  const u32 rollovers_ = 2 * packs_ + 1;
  // Hours apart, so that a pack has several dates.
  const std::vector<Story> stories_ =
      Generate_Stories(size_t{rollovers_} * PER_PACK, {.sentences = 4, .seconds_apart = 7200});

  std::vector<Story> Stories_Of_Round(u32 round) const {
    const auto stories = std::span(stories_).subspan(size_t{round} * PER_PACK, PER_PACK);
    std::vector<Story> part(stories.begin(), stories.end());
    for (Story& story : part) story.continues = 0;
    part[PER_PACK / 2].date = 19950101;  // a date that arrives out of order
    return part;
  }
};

TEST_P(Ring, KeepsEveryIndexOfEveryPackThroughTwoTurnsAndReopenings) {
  std::map<u16, Indexes> closed;
  for (u32 round = 0; round < rollovers_; ++round) {
    SCOPED_TRACE(round);
    const u16 pack = round % packs_;
    const std::vector<Story> stories = Stories_Of_Round(round);
    In_Own_Process([&] {
      Open_Database();
      Store_Stories(stories);
      Save_Database();
      const Indexes before = Indexes_Of(Raw_Database(site_.Main()), pack);
      Roll_Over();
      EXPECT_TRUE(Indexes_Of(Raw_Database(site_.Main()), pack) == before);
    });

    const Raw_Database db(site_.Main());
    EXPECT_EQ(db.Current(), (round + 1) % packs_);
    EXPECT_EQ(db.Oldest(), round + 1 < packs_ ? 0 : (round + 2) % packs_);
    Expect_Stories_Indexed(db, pack, stories);
    closed[pack] = Indexes_Of(db, pack);
    // A global number that changed, or was reused too early, would show as another word here.
    const u16 oldest = db.Oldest();
    EXPECT_TRUE(Indexes_Of(db, oldest) == closed[oldest]);
    Expect_Pack_Sets(db, closed);
  }
  EXPECT_THAT(Check(site_.Main()), IsEmpty());
}

TEST_P(Ring, LeavesMemoryAndBackupAsTheFilesOfMainAre) {
  In_Own_Process([&] {
    Open_Database(Opening::Service);
    for (u32 round = 0; round < rollovers_; ++round) {
      Store_Stories(Stories_Of_Round(round));
      Roll_Over();
    }
    Put_File("memory", Closed_Packs_In_Memory());
  });
  In_Own_Process([&] {
    Open_Database();
    EXPECT_TRUE(Closed_Packs_In_Memory() == File_Text("memory"));
  });
  EXPECT_THAT(Check(site_.Main()), IsEmpty());

  // Only the Backup's feed bitmaps are narrowed to the live stories.
  EXPECT_THAT(Changed_Files(site_.Main(), site_.Backup()),
              testing::IsSubsetOf({"src0.idx", "src1.idx"}));
  const Raw_Database main(site_.Main());
  const Raw_Database backup(site_.Backup());
  for (u16 pack = 0; pack < packs_; ++pack) {
    if (pack == main.Current()) continue;
    const Members live = main.Header(pack).live;
    std::vector<Members> feeds = main.Bitmaps(Owner::Feed, pack);
    for (Members& feed : feeds) {
      std::erase_if(feed, [&](u16 story) { return !std::ranges::binary_search(live, story); });
    }
    EXPECT_EQ(backup.Bitmaps(Owner::Feed, pack), feeds);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rollover, Ring,
    testing::Values(Ring_Case{"Even", {.packs = 4}}, Ring_Case{"Odd", {.packs = 3}},
                    Ring_Case{"FewSlots", {.packs = 3, .max_gwords = 30, .max_syms = 7}},
                    Ring_Case{"LittleText", {.packs = 3, .gsect_size = 23}},
                    Ring_Case{"Smallest",
                              {.packs = 2, .max_gwords = 1, .max_syms = 1, .gsect_size = 1}}),
    [](const auto& ring) { return ring.param.name; });

class Rollover : public testing::Test {
 protected:
  Rollover() { Fill(site_, Generate_Stories(20, {.per_pack = 12})); }

  const Sandbox sandbox_;
  const Installation site_{sandbox_.Dir(), {.packs = 3, .max_gwords = 500, .max_syms = 100}};
};

// The log's lines from their levels on.
std::vector<std::string> Logged_Lines() {
  std::vector<std::string> lines;
  std::istringstream log(File_Text("DB.LOG"));
  for (std::string line; std::getline(log, line);) {
    lines.push_back(line.substr(line.find("--"), line.size() - line.find("--") - 1));
  }
  return lines;
}

TEST_F(Rollover, LogsItsStepsWhenVerbose) {
  In_Own_Process([] {
    Open_Database();
    fs::remove("DB.LOG");
    Roll_Over();
    EXPECT_THAT(Logged_Lines(), ElementsAre("--PACK_ROLLOVER(Convert_All)--  Write Palerts"));

    fs::remove("DB.LOG");
    Verbose_On = true;
    Roll_Over();  // of a pack without stories
    const std::string step = "--PACK_ROLLOVER--  ";
    const std::string inner = "--PACK_ROLLOVER(Convert_All)--  ";
    EXPECT_THAT(
        Logged_Lines(),
        ElementsAre(step + "Save Rollover", step + "Wait Tlist_Conv",
                    step + "Processing Link Buffer", step + "Convert All", inner + "Write Palerts",
                    inner + "Convert_UserBMS", inner + "Convert_Core", inner + "Convert_Local",
                    inner + "Convert_Name", inner + "Convert_Sym", inner + "Convert_Subj",
                    inner + "Wait_Cthread", step + "Write Gdict", step + "Write Header"));
  });
  EXPECT_THAT(Check(site_.Main()), IsEmpty());
}

// Fills a pack anew, whatever a roll-over has left of it, mirror and all.
void Refill(u16 pack = 1) {
  Backup_On = true;  // a roll-over that cannot empty the Backup's next pack stops the mirror
  Start_New_Pack(pack);
  ASSERT_EQ(Open_Backup_Cur_Np(pack), 0);  // as an open does, forgetting what the Backup missed
  Save_Database();
  Store_Stories(Generate_Stories(8));
}

Call_Trace Writes_Of_A_Rollover() {
  Refill();
  const Interception disk;
  Roll_Over();
  Call_Trace trace = disk.Trace();
  std::erase_if(trace, [](const Traced_Call& call) { return call.call != Call::Write; });
  return trace;
}

// Pack 1 closes, and 2 becomes current.
TEST_F(Rollover, WritesTheDictionaryAndMovesTheRingWhileThePackIsMarked) {
  In_Own_Process([] {
    Open_Database();
    std::vector<std::string> files;
    for (const Traced_Call& write : Writes_Of_A_Rollover()) {
      std::string file = fs::path(write.path).filename();
      if (file == "header.np") file += ' ' + std::to_string(write.offset / sizeof(PACK_HDR));
      if (write.Is_On("main/" + fs::path(write.path).filename().string()) &&
          (files.empty() || files.back() != file)) {
        files.push_back(file);
      }
    }
    ASSERT_GT(files.size(), 7U);
    files.erase(files.begin() + 1, files.end() - 7);
    EXPECT_THAT(files, ElementsAre("header.np 1", "glob0.dic", "fldbms.knt", "header.np 1",
                                   "header.np 2", "np2", "curperm.np", "header.np 1"));
  });
}

// Whether the write is one of a run of equal pieces, and not the last.
bool Is_Continued(const Traced_Call& write, const Call_Trace& trace) {
  return !write.Is_On("header.np") && std::ranges::any_of(trace, [&](const Traced_Call& other) {
    return other.path == write.path && other.offset == write.offset + write.size &&
           other.size == write.size;
  });
}

TEST_F(Rollover, GivesTheCodeOfAnyWriteOfMainsThatFailsAndLeavesNothingRunningOrLocked) {
  In_Own_Process([&] {
    Open_Database(Opening::Service);
    const Call_Trace trace = Writes_Of_A_Rollover();
    ASSERT_GT(trace.size(), 50U);
    for (size_t i = 0; i < trace.size(); ++i) {
      if (Is_Continued(trace[i], trace)) continue;
      SCOPED_TRACE(trace[i]);
      Refill();
      const Interception disk({Fault_At(trace, i)});
      const bool on_main = fs::path(trace[i].path).parent_path().filename() == "main";
      EXPECT_EQ(Rollover_Pack(), on_main ? -5 : 0);
      Expect_All_At_Rest();
      // The first write sets Main's mark. Only Main's failures leave it: the Backup's stop nothing.
      const bool marked = i != 0 && on_main;
      EXPECT_EQ(Peek<u8>(site_.Main() / "header.np", sizeof(PACK_HDR)) != PACK_COMPLETE, marked);
    }
  });
}

// Of a ring of three, pack 1 closes as most packs do, and pack 2 where the ring wraps and both
// dictionaries are written.
TEST_F(Rollover, GoesOnPastABackupFileThatWillNotOpen) {
  In_Own_Process([&] {
    Open_Database(Opening::Service);
    for (const u16 closing : {1, 2}) {
      const u16 next = (closing + 1) % 3;
      const std::string new_np = "backup/np" + std::to_string(next);
      Refill(closing);
      Call_Trace opens;
      {
        const Interception disk;
        Roll_Over();
        for (const Traced_Call& call : disk.Trace()) {
          if (call.call == Call::Open &&
              call.Is_On("backup/" + fs::path(call.path).filename().string())) {
            opens.push_back(call);
          }
        }
      }
      ASSERT_GT(opens.size(), 5U);
      for (size_t i = 0; i < opens.size(); ++i) {
        SCOPED_TRACE(opens[i]);
        Refill(closing);
        Call_Trace trace;
        {
          const Interception disk({Fault_At(opens, i)});
          EXPECT_EQ(Rollover_Pack(), 0);
          EXPECT_TRUE(disk.Struck());
          trace = disk.Trace();
        }
        Expect_All_At_Rest();
        // The spare dictionary goes first. Without it, the Backup's ring stays on pack 2, and so
        // does the dictionary that it reads.
        const auto is_spare = [](const Traced_Call& call) {
          return call.Is_On("backup/glob1.dic");
        };
        const bool first_of_spare =
            is_spare(opens[i]) && std::none_of(opens.begin(), opens.begin() + i, is_spare);
        if (closing == 2 && first_of_spare) {
          EXPECT_TRUE(std::ranges::none_of(trace, [](const Traced_Call& call) {
            return call.call == Call::Write && call.Is_On("backup/glob0.dic");
          }));
        }
        const bool lacks_new_pack = opens[i].Is_On(new_np);
        // Main's roll-over went to its end: the closed pack's dictionary is at hand as its file
        // has it, also once the new pack has been converted in its turn. Without its file the
        // Backup lacks the new pack, and is not told that it is complete.
        Store_Stories(Generate_Stories(3));
        EXPECT_EQ(Rollover_Pack(), 0);
        if (lacks_new_pack) {
          EXPECT_FALSE(Raw_Database(site_.Backup()).Header(next).Holds_Stories());
        }
        const Raw_Words words = Raw_Database(site_.Main()).Words(closing);
        ASSERT_FALSE(words.local.empty());
        for (const auto& [word, postings] : words.local) {
          EXPECT_TRUE(Find_Local_Word_In_Pack(word, closing)) << word;
        }
      }
    }
  });
}

// Where the ring wraps, pack 0 is reused. A Backup whose header of pack 0 cannot be emptied is told
// that it lacks the pack, and mirrors the rest; one that cannot be told even so holds that pack
// complete still, so nothing of the new pack's may reach it.
void Reuse_A_Pack_That_The_Backup_Cannot_Empty(const Installation& site, bool told) {
  In_Own_Process([&] {
    Open_Database(Opening::Service);
    Refill(2);
    ASSERT_TRUE(Raw_Database(site.Backup()).Header(0).Holds_Stories());
    const std::string np0 = File_Text(site.Backup() / "np0");
    {
      // After the marks of pack 2: being saved, which marks the complete header and then writes
      // it from its end and its count last; then closed. The emptying of pack 0's header begins
      // by marking it.
      const Interception disk(
          {{.call = Call::Write, .file = "backup/header.np", .nth = 5, .lasting = !told}});
      EXPECT_EQ(Rollover_Pack(), 0);
      const Call_Trace trace = disk.Trace();
      const auto struck = std::ranges::find_if(trace, &Traced_Call::struck);
      ASSERT_NE(struck, trace.end());
      EXPECT_EQ(struck->offset, 0U);
    }
    EXPECT_EQ(Backup_On, told);
    Store_Stories(Generate_Stories(3));
    Save_Database();
    EXPECT_EQ(Raw_Database(site.Backup()).Header(0).Holds_Stories(), !told);
    EXPECT_EQ(File_Text(site.Backup() / "np0") == np0, !told);
  });
}

TEST_F(Rollover, DisownsThePackThatIsReusedWhereTheBackupCannotEmptyIt) {
  Reuse_A_Pack_That_The_Backup_Cannot_Empty(site_, true);
}

TEST_F(Rollover, StopsTheMirrorWhereTheBackupCannotBeToldThatItLacksThePackThatIsReused) {
  Reuse_A_Pack_That_The_Backup_Cannot_Empty(site_, false);
}

// A Backup whose ring could not move at a roll-over would take its new pack for a closed one, so no
// save marks that pack complete there until the next roll-over moves the ring.
TEST_F(Rollover, LeavesTheBackupsNewPackUnmarkedWhileItsRingStandsBehind) {
  In_Own_Process([&] {
    Open_Database(Opening::Service);
    const Call_Trace trace = Writes_Of_A_Rollover();
    const auto ring = std::ranges::find_if(trace, [](const Traced_Call& write) {
      return write.Is_On("backup/curperm.np") && write.offset == 0;
    });
    ASSERT_NE(ring, trace.end());
    Refill();
    {
      const Interception disk({Fault_At(trace, ring - trace.begin())});
      EXPECT_EQ(Rollover_Pack(), 0);
      EXPECT_TRUE(disk.Struck());
    }
    const auto backup_state = [&](u16 pack) {
      return Peek<u8>(site_.Backup() / "header.np", pack * sizeof(PACK_HDR));
    };
    for (const u16 current : {2, 0}) {
      SCOPED_TRACE(current);
      if (current == 0) Roll_Over();
      Store_Stories(Generate_Stories(3));
      ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
      const bool moved = current == 0;
      EXPECT_EQ(Peek<u16>(site_.Backup() / "curperm.np", 0), moved ? 0 : 1);
      EXPECT_EQ(backup_state(current) == PACK_COMPLETE, moved);
    }
    EXPECT_EQ(backup_state(2), PACK_COMPLETE);
  });
}

// A file written before, that fails to sync, keeps the pack before from being marked complete on
// the Backup; the Backup's next pack is emptied all the same, and takes the stories to come.
TEST_F(Rollover, KeepsTheMirrorWhenAnEarlierFileOfTheBackupFailsToSync) {
  In_Own_Process([&] {
    Open_Database(Opening::Service);
    Refill(2);
    const std::string np0 = File_Text(site_.Backup() / "np0");
    {
      const Interception disk({{Call::Sync, "backup/fldbms.knt"}});
      EXPECT_EQ(Rollover_Pack(), 0);
      EXPECT_TRUE(disk.Struck());
    }
    EXPECT_FALSE(Raw_Database(site_.Backup()).Header(0).Holds_Stories());
    EXPECT_EQ(Peek<u8>(site_.Backup() / "header.np", 2 * sizeof(PACK_HDR)), PACK_BEING_SAVED);
    Store_Stories(Generate_Stories(3));
    Save_Database();
    EXPECT_FALSE(File_Text(site_.Backup() / "np0") == np0);
  });
}

// A take that reaches back into a closed pack changes a record there. The Backup that misses the
// change no longer holds that pack complete, nor does a save mark it so, and its open will empty
// it; Main's stays as it was, and so does the Backup's current pack.
TEST_F(Rollover, LeavesAClosedPackToTheBackupOnlyWithEveryRecord) {
  In_Own_Process([&] {
    Open_Database(Opening::Service);
    const auto state = [](const fs::path& dir) { return Peek<u8>(dir / "header.np", 0); };
    ASSERT_EQ(state(site_.Backup()), PACK_COMPLETE);
    const TAKE_LINKS links{{1, 2}, NO_STORY};
    {
      const Interception disk({{Call::Write, "backup/np0"}});
      EXPECT_EQ(Write_Take_Links({0, 3}, links), 0);
      EXPECT_TRUE(disk.Struck());
    }
    EXPECT_EQ(state(site_.Backup()), PACK_BEING_SAVED);
    EXPECT_NE(CURPACK.cur_packid, 0);
    EXPECT_FALSE(Backup_Lacks(CURPACK.cur_packid));
    // The save for sole use writes every header of the Backup, and marks the current pack complete.
    ASSERT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
    EXPECT_EQ(state(site_.Backup()), PACK_BEING_SAVED);
    EXPECT_EQ(Peek<u8>(site_.Backup() / "header.np", CURPACK.cur_packid * sizeof(PACK_HDR)),
              PACK_COMPLETE);
    EXPECT_EQ(state(site_.Main()), PACK_COMPLETE);
    EXPECT_EQ(Raw_Database(site_.Main()).Stories(0)[3].take_links, links);
  });
}

// The Backup refuses Main no story: neither one that could not open the new pack's file at a
// roll-over, nor one that does not take a flush of the texts, which comes when the cache is full.
// It disowns the pack instead.
TEST(Mirror, StoresEveryStoryThatTheBackupDoesNotTake) {
  const std::vector<Story> stories = Generate_Stories(105);
  for (const Call call : {Call::Open, Call::Write}) {
    SCOPED_TRACE(call == Call::Open ? "not opened" : "not written");
    const Sandbox box;
    const Installation site(box.Dir(), {.packs = 3});
    Fill(site, std::span(stories).first(5));
    In_Own_Process([&] {
      Open_Database(Opening::Service);
      ASSERT_EQ(CURPACK.cur_packid, 0);
      {
        const Interception disk({{call, "backup/np1"}});
        Roll_Over();
        EXPECT_NO_THROW(Store_Stories(std::span(stories).subspan(5)));
        EXPECT_TRUE(disk.Struck());
        EXPECT_EQ(CURPACK.cur_packid, 1);
      }
      Save_Database();
      EXPECT_EQ(Raw_Database(site.Main()).Stories(1).size(), 100U);
      EXPECT_TRUE(Backup_Lacks(1));
      EXPECT_FALSE(Raw_Database(site.Backup()).Header(1).Holds_Stories());
    });
  }
}

TEST_F(Rollover, NamesTheFirstOfTheJobsThatFailed) {
  In_Own_Process([] {
    Open_Database();
    const Interception disk({{Call::Write, "subj.idx"}, {Call::Write, "name.idx"}});
    EXPECT_EQ(Rollover_Pack(), -5);
    EXPECT_EQ(Logged_Lines().back(), "--ERROR--  Pack_Rollover failed at Write_Thread #4 <rc=-5>");
  });
}

}  // namespace
}  // namespace karvelon::test

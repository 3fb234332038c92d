// What a power cut leaves of the service's saves. Of each file the disk keeps what was written
// before its last sync, and of the rest any part in any order; no kill shows that. So the trace is
// read for what each copy has not yet synced whenever a mark is written.
#include <gmock/gmock.h>

#include <map>
#include <set>

#include "rollover/pack_save.h"
#include "rollover/rollover.h"
#include "storage/files/config.h"
#include "storage/tables/cur_area.h"
#include "support/faults/faults.h"
#include "support/sandbox.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

using testing::IsEmpty;

// What a write is to an open that finds it after a power cut. The header of the pack that becomes
// current only empties it; the ring's position that names it then vouches for all that came
// before, the new header included, and the closed pack's header that was written before it.
enum class Mark : u8 { None, Being_Saved, Ring, New_Header, Complete };
using Marks = std::set<Mark>;

std::ostream& operator<<(std::ostream& out, Mark mark) {
  constexpr std::array NAMES{"none", "being saved", "ring", "new header", "complete"};
  return out << NAMES.at(static_cast<size_t>(mark));
}

struct Copy_On_Disk {
  std::map<std::string, Marks> unsynced;  // by file; None stands for any other write
  Marks written;
  bool told_of_unsynced_mark = false;  // once is enough
  bool counted = false;                // the mark of being saved has its count on the disk

  std::vector<std::string> Unsynced_Besides(const Marks& allowed) const {
    std::vector<std::string> files;
    for (const auto& [path, marks] : unsynced) {
      if (!std::ranges::includes(allowed, marks)) files.push_back(path);
    }
    return files;
  }
  std::vector<std::string> Unsynced_Marks() const {
    std::vector<std::string> files;
    for (const auto& [path, marks] : unsynced) {
      if (marks != Marks{Mark::None}) files.push_back(path);
    }
    return files;
  }
};

// `pack` is the one saved or closed, and a roll-over makes the one after it current. A header that
// changes more than its state is written in parts: its mark, its end, its count.
Mark Mark_Of(const Traced_Call& write, Copy_On_Disk& copy, u16 pack, bool rolls_over) {
  if (write.Is_On("curperm.np") && write.offset == 0) {
    EXPECT_EQ(write.size, sizeof(RING_POSITION)) << "the ring's position is written alone";
    return Mark::Ring;
  }
  if (!write.Is_On("header.np")) return Mark::None;
  if (write.offset == 0 && write.size == npacks * sizeof(PACK_HDR)) return Mark::Complete;
  const u64 slot = write.offset / sizeof(PACK_HDR) * sizeof(PACK_HDR);
  EXPECT_LE(write.offset + write.size, slot + sizeof(PACK_HDR)) << "one header at a time";
  if (slot == Header_Slot(pack).offset) {
    const u64 count = slot + offsetof(PACK_HDR, stor);
    if (!copy.counted) {
      copy.counted = write.offset <= count && count < write.offset + write.size;
      return Mark::Being_Saved;
    }
    const bool closed = rolls_over && !copy.written.contains(Mark::New_Header);
    return closed ? Mark::None : Mark::Complete;
  }
  EXPECT_TRUE(rolls_over && slot == Header_Slot(Pack_After(pack)).offset)
      << "a header of another pack";
  return Mark::New_Header;
}

// For each copy: what a mark vouches for is on the disk before the mark is written, and the mark
// before anything that relies on it and before the call returns. No mark reaches the Backup before
// Main's are on the disk.
void Expect_Marks_In_Order(const Call_Trace& trace, u16 pack, bool rolls_over,
                           const Marks& main_marks, const Marks& backup_marks) {
  std::map<std::string, Copy_On_Disk> copies;
  for (const Traced_Call& call : trace) {
    const fs::path path = call.path;
    const std::string name = path.parent_path().filename();
    if (name != "main" && name != "backup") continue;
    Copy_On_Disk& copy = copies[name];
    const std::string file = path.filename();
    if (call.call == Call::Sync) copy.unsynced.erase(file);
    if (call.call != Call::Write) continue;

    SCOPED_TRACE(call);
    const Mark mark = Mark_Of(call, copy, pack, rolls_over);
    SCOPED_TRACE(testing::Message() << "a write marked " << mark);
    const bool mark_pending = std::ranges::any_of(
        copy.unsynced, [](const auto& entry) { return entry.second.contains(Mark::Being_Saved); });
    if (mark_pending && !std::exchange(copy.told_of_unsynced_mark, true)) {
      ADD_FAILURE() << "written before the mark of being saved is on the disk";
    }
    if (mark == Mark::Complete) {
      EXPECT_THAT(copy.Unsynced_Besides({}), IsEmpty());
    }
    if (mark == Mark::Ring) {
      // Everything before, the dictionary included, since the ring names the file that it is in;
      // and the header of the pack that it names, which may still claim the stories of its turn
      // before.
      EXPECT_THAT(copy.Unsynced_Besides({}), IsEmpty());
      EXPECT_TRUE(copy.written.contains(Mark::New_Header)) << "the ring before the new header";
    }
    if (name == "backup" && mark != Mark::None) {
      const Copy_On_Disk& main = copies["main"];
      EXPECT_TRUE(main.written.contains(mark)) << "the Backup's before Main's";
      if (mark != Mark::Being_Saved) {
        EXPECT_TRUE(main.written.contains(Mark::Complete)) << "the Backup's before Main's";
      }
      EXPECT_THAT(main.Unsynced_Marks(), IsEmpty()) << "the Backup's before Main's are synced";
    }
    copy.unsynced[file].insert(mark);
    copy.written.insert(mark);
  }
  for (const auto& [name, copy] : copies) {
    EXPECT_THAT(copy.Unsynced_Marks(), IsEmpty()) << "marks of " << name << " left unsynced";
  }
  const auto marks_of = [&](const char* name) {
    Marks marks = copies[name].written;
    marks.erase(Mark::None);
    return marks;
  };
  EXPECT_EQ(marks_of("main"), main_marks);
  EXPECT_EQ(marks_of("backup"), backup_marks);
}

TEST(ServiceSaves, HaveEachMarkOnTheDiskAfterWhatItCoversAndBeforeTheBackupsMarks) {
  const struct {
    const char* name;
    int (*save)();
    bool rolls_over;
    Marks backup_marks;
  } cases[]{
      {"full save", [] { return Save_Pack(); }, false, {}},
      {"full save with sole use",
       [] { return Save_Pack(Save_Kind::Sole_Use); },
       false,
       {Mark::Being_Saved, Mark::Complete}},
      {"roll-over",
       Rollover_Pack,
       true,
       {Mark::Being_Saved, Mark::Ring, Mark::New_Header, Mark::Complete}},
  };
  const Sandbox sandbox;
  const Installation site(sandbox.Dir(), {.packs = 3, .max_gwords = 500, .max_syms = 100});
  In_Own_Process([&] {
    Open_Database(Opening::Service);
    const std::vector<Story> stories = Generate_Stories(3 * 20);
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].name);
      const u16 pack = CURPACK.cur_packid;
      Call_Trace trace;
      {
        // The stories too, since the complete mark vouches for them.
        const Interception disk;
        Store_Stories(std::span(stories).subspan(i * 20, 20));
        ASSERT_EQ(cases[i].save(), 0);
        trace = disk.Trace();
      }
      Marks main_marks{Mark::Being_Saved, Mark::Complete};
      if (cases[i].rolls_over) main_marks.insert({Mark::Ring, Mark::New_Header});
      Expect_Marks_In_Order(trace, pack, cases[i].rolls_over, main_marks, cases[i].backup_marks);
    }
  });
}

}  // namespace
}  // namespace karvelon::test

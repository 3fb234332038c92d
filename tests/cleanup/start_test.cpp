// What stops a run before it begins, and what then becomes of the status file.
#include <csignal>
#include <functional>

#include "cleanup/site.h"
#include "format/lzw.h"
#include "platform/host/console.h"
#include "rollover/pack_save.h"
#include "storage/files/file_set.h"
#include "storage/save_kind.h"
#include "storage/status.h"

namespace karvelon::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::IsSupersetOf;

// Logged for a status file whose values make no sense, and just the same for one that is cut
// short, absent or impossible to read.
constexpr const char* UNREADABLE = "ERROR: cannot read from status file";

// Three stories in two packs: the first two, one of them temporary, lie in pack 0, and the third
// opens pack 1, which is then the current pack. Tests that treat pack 1 as current and pack 0 as
// closed rely on this layout.
const std::vector<Story> Two_Packs{{}, {.temporary = true}, {.starts_pack = true}};

// Rewrites the whole ini file, so a key that `other_keys` does not name is gone afterwards.
// Leaving out only BACKUP gives setup error -10 below, while passing nothing at all gives the "not
// enabled" error.
void Put_Ini(const Site& site, const std::string& other_keys) {
  Put_File("KARVELON.INI", "[DB]\r\nNPDIR=" + site.Main().string() + "\r\n" + other_keys);
}

// Makes both databases name one and the same np3, so that a write to either would alter the other.
// The Backup's own file has to go first, since a hard link cannot be made over an existing name.
void Share_Np3(const Site& site) {
  fs::remove(site.Backup() / "np3");
  fs::create_hard_link(site.Main() / "np3", site.Backup() / "np3");
}

// Each case gets a fresh site with one thing spoilt, and the run must report that case's setup
// code. The exit status alone would prove little: a clean-up that completes also ends with 1, so
// the log decides.
TEST(Start, AnUnfitBackupIsRefusedBeforeAnythingChanges) {
  struct Case {
    const char* name;
    int rc;
    std::function<void(const Site&)> spoil;
    // Null where the setup error is all that is looked for; otherwise a further line that the log
    // must contain.
    const char* remedy = nullptr;
  };
  // Builds a spoiler that overwrites one value in the Backup. The inner lambda captures by copy
  // because it runs after the arguments of this call are gone. The type of `value` matters, hence
  // `u16{1}` and not a plain 1 for a 16-bit field.
  const auto poke = [](Region region, size_t offset, auto value) {
    return [=](const Site& site) { site.Poke_Backup(region, offset, value); };
  };
  // The codes tell the causes apart: -10 for a Backup that is not named or not separate from Main,
  // -8 for a file that cannot be opened, -4 for contents that do not fit, -11 for a dictionary
  // marked as being written. The case "behind, outside the range" claims one story for pack 0,
  // which holds two, while the request starts at pack 1: packs outside the range are judged too.
  const std::vector<Case> cases{
      {"no key", -10, [](const Site& site) { Put_Ini(site, "COMPOPTIONS=3\r\n"); }},
      {"is Main", -10,
       [](const Site& site) {
         // The link gives Main's directory a second path, so comparing the two names as text would
         // not show that they are one place.
         fs::create_directory_symlink(site.Main(), "alias");
         Put_Ini(site, "COMPOPTIONS=3\r\nBACKUP=" + (site.Home() / "alias").string() + "\r\n");
       }},
      {"shares a file", -10, Share_Np3},
      {"will not open", -8,
       [](const Site& site) {
         // The name still exists, but a directory cannot be opened for writing as a file can, so
         // it is the opening that fails.
         fs::remove(site.Backup() / "time.idx");
         fs::create_directory(site.Backup() / "time.idx");
       }},
      {"short", -4, [](const Site& site) { fs::resize_file(site.Backup() / "np1", 8888321); }},
      {"behind, outside the range", -4, poke(Header_Slot(0), offsetof(PACK_HDR, stor), u16{1}),
       "ERROR: the Backup lacks stories of pack 0: copy the Main database over it with twinnex"},
      {"header out of bounds", -4, poke(Header_Slot(1), offsetof(PACK_HDR, nseg), u16{97})},
      {"damaged links", -4, poke(Link_Slot(1), 0, u16{300})},
      {"half a dictionary", -11, poke(Glob_Header_Place(GLOB1_DIC), 0, GLOB_BEING_WRITTEN)},
  };
  for (const auto& [name, rc, spoil, remedy] : cases) {
    SCOPED_TRACE(name);
    Site site(Two_Packs);
    // Pack 0 is outside the range from here on, which the case "behind, outside the range" depends
    // on.
    site.Request_From(1);
    spoil(site);
    const Run_Result run = site.Run();
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(site.Log(), IsSupersetOf({Format("ERROR: Setup Failed(%d)", rc), {FINISHED}}));
    if (remedy) {
      EXPECT_THAT(site.Log(), Contains(remedy));
    }
    // Taken from the trace and not from the files, so that even a write of the bytes already there
    // would be noticed.
    EXPECT_EQ(std::ranges::count(run.trace, Call::Write, &Traced_Call::call), 0);
    // The refused request is dropped, so the next start does not find it again.
    EXPECT_FALSE(Status_In(site.Main()));
  }
}

// What the Backup's disk may hold of a pack under a header that claims Main's stories: a power cut
// loses what was never synced, and a disk what it likes. A clean-up would store again whatever it
// reads there, and Main's own copies are the first thing that it empties.
TEST(Start, ABackupThatHoldsAStoryOtherwiseThanMainIsRefusedBeforeAnythingChanges) {
  // A case damages one given pack of the Backup and says which difference the log must name. Where
  // several parts are damaged only one is named: with offsets, records and texts all zeroed, it is
  // the record of story 0.
  struct Case {
    const char* name;
    std::function<void(const Site&, u16 pack)> spoil;
    u16 story;  // the first that differs
    const char* part;
    bool in_header = false;  // rather than in the pack's np file
  };
  // Reads from the Backup where a story's packed text begins, as a 16-bit offset within the pack's
  // text area. The offset of the next story serves as the end of this one, so a story cut with its
  // help needs a successor in the same pack.
  const auto text_offset = [](const Site& site, u16 pack, u16 story) {
    const Region offsets = Text_Offsets_Area(pack);
    return Peek<u16>(site.Backup() / Db_File_Names[offsets.file],
                     offsets.offset + story * sizeof(u16));
  };
  // Clears the first 4096 bytes of a region. Story 0 has its data there, which is why the cases
  // that use this expect it to be the first that differs.
  const auto zero = [](const Site& site, Region region) {
    site.Poke_Backup(region, 0, std::array<u8, 4096>{});
  };
  const std::vector<Case> cases{
      {"never synced",
       [&](const Site& site, u16 pack) {
         for (const Region region :
              {Text_Offsets_Area(pack), Records_Area(pack), Text_Area(pack)}) {
           zero(site, region);
         }
       },
       0, "record"},
      {"texts lost", [&](const Site& site, u16 pack) { zero(site, Text_Area(pack)); }, 0, "text"},
      {"a text cut short",
       [&](const Site& site, u16 pack) {
         // Zeroes the second half of story 1's text, up to where story 2 begins: with offsets 100
         // and 160, say, bytes 130 to 159. The first half stays as it was, so a look at the
         // beginning of the text would not find the damage.
         const u16 end = text_offset(site, pack, 2);
         for (u16 at = (text_offset(site, pack, 1) + end) / 2; at < end; ++at) {
           site.Poke_Backup(Text_Area(pack), at, u8{0});
         }
       },
       1, "text"},
      {"a text that does not expand",
       [&](const Site& site, u16 pack) {
         // Steps over the block's header, so that the header stays as it was and the damage lies
         // in the packed data behind it.
         site.Poke_Backup(Text_Area(pack), text_offset(site, pack, 1) + sizeof(LZW_BLOCK),
                          u32{0xFFFFFFFF});
       },
       1, "text"},
      {"a record of another feed",
       [](const Site& site, u16 pack) {
         // One field of the record changes and the texts stay equal, so a comparison of texts
         // alone would let this pass.
         site.Poke_Backup(Record_Place({pack, 1}), offsetof(STORY_RECORD, feedId), u8{0});
       },
       1, "record"},
      {"a story no longer live",
       [](const Site& site, u16 pack) {
         // This byte of the bitmap has one bit a story, and `& ~2` clears that of story 1: 0b1111
         // becomes 0b1101. Story 0 keeps its bit, so story 1 is the first that differs.
         const Region live = Header_Slot(pack).Slice(offsetof(PACK_HDR, livebms), 1);
         const auto bits = Peek<u8>(site.Backup() / "header.np", live.offset);
         site.Poke_Backup(live, 0, static_cast<u8>(bits & ~2));
       },
       1, "live or temporary bit", true},
  };
  // A to D go into pack 0, and E to G into pack 1. Both packs thus have a story 2, whose offset
  // marks the end of story 1's text in the case that cuts it short.
  std::vector<Story> stories;
  for (const char* headline : {"A", "B", "C", "D", "E", "F", "G"}) {
    stories.push_back({.headline = headline,
                       .body = std::string("Zorbax wheat rose in ") + headline + ".\r\n",
                       .starts_pack = *headline == 'E'});
  }
  for (const u16 pack : {0, 1}) {
    for (const auto& [name, spoil, story, part, in_header] : cases) {
      SCOPED_TRACE(Format("pack %u, %s", pack, name));
      const Site site(stories);
      const std::vector<Raw_Story> before = site.Stories();
      // Pack 0 has to be a closed pack and pack 1 the current one, or the two rounds of the outer
      // loop would not cover both kinds.
      ASSERT_EQ(site.request.live_pack, 1);
      spoil(site, pack);
      // Taken after the damage, so that the comparison below shows that the run neither altered
      // nor mended the Backup.
      site.Remember("spoilt");

      const Run_Result run = site.Run();
      EXPECT_EQ(run.status, 1);
      const std::string file = in_header ? "header.np" : Format("np%u", pack);
      // The whole log in its order: the story that differs, the remedy, the setup error, the end.
      // No line of a begun clean-up may stand among them.
      EXPECT_THAT(
          site.Log(),
          ElementsAre(
              Format("ERROR: the Backup's %s of story(%u,%u) in %s differs from Main's", part, pack,
                     story, file.c_str()),
              Format("ERROR: the Backup lacks stories of pack %u: copy the Main database over it "
                     "with twinnex",
                     pack),
              "ERROR: Setup Failed(-4)", FINISHED));
      EXPECT_EQ(std::ranges::count(run.trace, Call::Write, &Traced_Call::call), 0);
      EXPECT_FALSE(Status_In(site.Main()));
      EXPECT_THAT(site.Changes_Since("spoilt"), IsEmpty());
      EXPECT_EQ(site.Stories(), before);
      EXPECT_THAT(Check(site.Main()), IsEmpty());

      // The way out that the refusal gives, then an ordinary day, and the clean-up once more.
      const Run_Result copy = Run_Program(TWINNEX, {.args = {site.Main(), site.Backup()}});
      // Unlike the clean-up, the copy program ends with 0 when it succeeds.
      EXPECT_EQ(copy.status, 0) << copy.output;
      In_Own_Process([] {
        Open_Database(Opening::Service);
        Save_Database();
        EXPECT_EQ(Save_Pack(Save_Kind::Sole_Use), 0);
      });
      // The status is 1 again, this time for a completed run; "Backup Begins" and "Stories Lost=0"
      // are what tell it from the refusal above.
      EXPECT_EQ(site.Run().status, 1);
      EXPECT_THAT(site.Log(), IsSupersetOf({"Backup Begins", "Stories Lost=0", FINISHED}));
      for (const fs::path& database : {site.Main(), site.Backup()}) {
        EXPECT_THAT(Check(database), IsEmpty());
        const std::vector<Raw_Story> after = Raw_Database(database).Stories();
        EXPECT_EQ(Headlines(after), Headlines(before));
        // EXPECT_EQ does not stop the test when the lists differ in length, so the loop keeps to
        // the shorter one.
        for (size_t i = 0; i < std::min(after.size(), before.size()); ++i) {
          EXPECT_EQ(after[i].text, before[i].text);
        }
      }
    }
  }
}

// A service that never stopped in order leaves the Backup's packs marked as its start marked them.
// The start finishes them, as the service's own next start and stop would: the current pack is
// saved whole, and a closed one, which the service no longer holds for the Backup, is disowned.
TEST(Start, FinishesTheBackupThatAServiceLeftMarked) {
  // A clean-up with an unmarked Backup yields the stories that the marked one has to arrive at.
  Site clean(Two_Packs);
  clean.Request_From(1);
  clean.Clean_Up();
  const std::vector<Raw_Story> wanted = clean.Stories();

  for (const u16 pack : {1, 0}) {
    SCOPED_TRACE(pack);
    Site site(Two_Packs);
    site.Request_From(1);
    // Only the state in the Backup's header changes, and the stories behind it stay. For pack 0,
    // which is outside the requested range, the refusal therefore comes from the mark alone.
    site.Poke_Backup(Header_Slot(pack), offsetof(PACK_HDR, state), PACK_BEING_SAVED);
    const std::vector<Raw_Story> before = site.Stories();
    if (pack == 1) {
      site.Clean_Up();
      // The current pack must come out as in the unmarked run, in Main here and in the Backup on
      // the next line.
      EXPECT_EQ(site.Stories(), wanted);
      EXPECT_EQ(Raw_Database(site.Backup()).Stories(), wanted);
    } else {
      EXPECT_EQ(site.Run().status, 1);
      EXPECT_THAT(site.Log(), Contains("ERROR: the Backup lacks stories of pack 0: copy the Main "
                                       "database over it with twinnex"));
      EXPECT_EQ(site.Stories(), before);
      EXPECT_FALSE(Status_In(site.Main()));
    }
    EXPECT_THAT(Check(site.Main()), IsEmpty());
  }
}

// A pack number must be 0 to 3, and the restart pack must lie between the first and the last, in a
// range that may wrap. From 3 to 1 the range is 3, 0, 1, so restart pack 2 is refused.
TEST(Start, AStatusFileThatMakesNoSenseIsRefused) {
  const Site site(Two_Packs);
  site.Remember("old");
  for (const Status_Record& status :
       std::vector<Status_Record>{{.first_pack = 4},
                                  {.last_pack = 4},
                                  {.live_pack = 4},
                                  {.last_pack = 3, .restart_pack = 4},
                                  {.first_pack = 3, .last_pack = 1, .restart_pack = 2},
                                  {.last_pack = 4, .phase = 1},
                                  {.first_pack = 4, .phase = 2}}) {
    Put_Status(site.Main(), status);
    // `Start` takes the status file as it lies on the disk, whereas `Run` goes by `site.request`.
    EXPECT_EQ(site.Start().status, 1);
    EXPECT_EQ(site.Log().at(0), UNREADABLE);
    // Phase 0 is a mere request and is dropped. A later phase means that work was under way, so
    // the file stays although its values are refused.
    EXPECT_EQ(Status_In(site.Main()).has_value(), status.phase != 0);
  }

  // Phase 1 does not keep this file: with only 15 bytes of the record there is no phase to go by.
  Put_File(site.Main() / "CLSTATUS.DAT", Stored_Form(Status_Record{.phase = 1}).substr(0, 15));
  // The order matters: the first start removes the cut file, and so the second finds none.
  for (const char* file : {"short", "absent"}) {
    EXPECT_EQ(site.Start().status, 1) << file;
    EXPECT_THAT(site.Log(), ElementsAre(UNREADABLE, FINISHED)) << file;
  }
  EXPECT_THAT(site.Changes_Since("old"), IsEmpty());
}

// The current pack's indexes are in their open form, and only its stories are judged by each of
// user 0's profiles. A request that takes another pack for it would empty the wrong stories.
TEST(Start, ARequestThatDoesNotNameTheCurrentPackIsRefusedAndDropped) {
  struct Case {
    const char* name;
    std::function<void(Status_Record&, u16 current)> spoil;
    // WHOLE_RANGE is for requests that are wrong in themselves, whatever the current pack is; they
    // get no line of their own.
    enum { WHOLE_RANGE, LAST_PACK, LIVE_PACK } named;  // in a line before UNREADABLE
  };
  // Moves a pack number by `steps` around the ring of four. The added 4 keeps the sum from going
  // below zero, where % would give a negative result: from pack 0, -1 step gives (0 - 1 + 4) % 4 =
  // 3.
  const auto field = [](u16 Status_Record::*member, int steps) {
    return [=](Status_Record& request, u16 current) {
      request.*member = static_cast<u16>((current + steps + 4) % 4);
    };
  };
  // The first three cases hold valid pack numbers that only a comparison with the database can
  // prove wrong; the others can be refused from the record alone.
  const std::vector<Case> cases{
      {"last pack before", field(&Status_Record::last_pack, -1), Case::LAST_PACK},
      {"live pack before", field(&Status_Record::live_pack, -1), Case::LIVE_PACK},
      {"live pack after", field(&Status_Record::live_pack, 1), Case::LIVE_PACK},
      {"first pack", [](Status_Record& request, u16) { request.first_pack = 4; },
       Case::WHOLE_RANGE},
      {"last pack", [](Status_Record& request, u16) { request.last_pack = 4; }, Case::WHOLE_RANGE},
      {"live pack", [](Status_Record& request, u16) { request.live_pack = 4; }, Case::WHOLE_RANGE},
      {"restart pack", [](Status_Record& request, u16) { request.restart_pack = 4; },
       Case::WHOLE_RANGE},
      {"restart outside",
       [](Status_Record& request, u16 current) {
         // With the first and the last pack both the current one, the range is a single pack.
         // Adding 3 is one step back in the ring, so current pack 1 gives restart pack 0, which is
         // outside.
         request.first_pack = current;
         request.restart_pack = static_cast<u16>((current + 3) % 4);
       },
       Case::WHOLE_RANGE},
  };
  // The four new packs after the first fill the ring and come back to its beginning, so the
  // current pack is 0 and the one before it is 3.
  const std::vector<Story> gone_round{{},
                                      {.starts_pack = true},
                                      {.starts_pack = true},
                                      {.starts_pack = true},
                                      {.starts_pack = true}};
  for (const auto& [ring, stories] :
       {std::pair("not gone round", Two_Packs), std::pair("gone round", gone_round)}) {
    const Site site(stories);
    site.Remember("old");
    const u16 current = site.request.live_pack;
    for (const auto& [name, spoil, named] : cases) {
      SCOPED_TRACE(std::string(ring) + ", " + name);
      // One site serves all the cases, so what the last one left is undone first.
      site.Return_To("old");
      Status_Record request = site.request;
      spoil(request, current);
      Put_Status(site.Main(), request);
      const Run_Result run = site.Start();
      EXPECT_EQ(run.status, 1);
      Lines expected{UNREADABLE, FINISHED};
      // The explanation comes before the two common lines, and it gives both the pack that was
      // asked for and the current one.
      if (named == Case::LAST_PACK) {
        expected.insert(expected.begin(),
                        Format("ERROR: CLSTATUS.DAT ends the range at pack %u, not at the current "
                               "pack %u",
                               request.last_pack, current));
      } else if (named == Case::LIVE_PACK) {
        expected.insert(expected.begin(),
                        Format("ERROR: CLSTATUS.DAT gives live_pack %u, not the current pack %u",
                               request.live_pack, current));
      }
      EXPECT_THAT(site.Log(), ElementsAreArray(expected));
      EXPECT_FALSE(Status_In(site.Main()));
      EXPECT_THAT(site.Changes_Since("old"), IsEmpty());
    }
  }
}

// The counterpart of the cut file above: here the file on the disk is whole and only the call
// fails or returns too little. That says nothing against the request, so it has to stay.
TEST(Start, AStatusFileThatCannotBeReadStays) {
  const Site site(Two_Packs);
  for (const Fault& fault :
       std::vector<Fault>{{Call::Open, "CLSTATUS.DAT"},
                          {Call::Read, "CLSTATUS.DAT"},
                          {Call::Read, "CLSTATUS.DAT", 1, Effect::Cut_Short}}) {
    EXPECT_EQ(site.Run({.faults = {fault}}).status, 1);
    EXPECT_THAT(site.Log(), ElementsAre(UNREADABLE, FINISHED));
    EXPECT_EQ(Status_In(site.Main()), site.request);
  }
}

TEST(Start, AFailedStartDropsARequestButNotARepair) {
  const std::vector<std::pair<const char*, std::function<void(const Site&)>>> cases{
      {"ERROR: CLeanup not enabled in ini file!", [](const Site& site) { Put_Ini(site, ""); }},
      {"ERROR: Setup Failed(-8)", [](const Site&) { fs::remove("config.np"); }},
      {"ERROR: Setup Failed(-10)", Share_Np3},
  };
  for (const auto& [line, spoil] : cases) {
    // Spoilt once, the site goes through all three phases. `Run` works from `site.request`, so the
    // file dropped after phase 0 does not affect phase 1.
    Site site(Two_Packs);
    spoil(site);
    // 0 is a request that has not begun; 1 and 2 are work cut short, whose status file must
    // outlast a failed start.
    for (const u16 phase : {0, 1, 2}) {
      site.request.phase = phase;
      EXPECT_EQ(site.Run().status, 1);
      EXPECT_THAT(site.Log(), IsSupersetOf({line, FINISHED})) << phase;
      EXPECT_EQ(Status_In(site.Main()).has_value(), phase != 0) << line << phase;
    }
  }
}

// Where Main's directory is not known, neither is the status file's: it stays, whatever it holds,
// and the run ends as any other that fails to open.
TEST(Start, WithoutMainsDirectoryTheStatusFileStaysAndTheRunEnds) {
  const std::vector<std::pair<const char*, std::function<void(const Site&)>>> cases{
      {"no NPDIR", [](const Site&) { Put_File("KARVELON.INI", "[DB]\r\nCOMPOPTIONS=3\r\n"); }},
      {"NPDIR too long",
       [](const Site& site) {
         // The added name alone has MAX_DIR_LENGTH characters, so the path is too long however
         // short Main's own is.
         const std::string longer = (site.Main() / std::string(MAX_DIR_LENGTH, 'm')).string();
         Put_File("KARVELON.INI", "[DB]\r\nNPDIR=" + longer + "\r\nCOMPOPTIONS=3\r\n");
       }},
      {"bad data.dir", [](const Site& site) { Put_File(site.Main() / "data.dir", "/no/end"); }},
  };
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    const Site site(Two_Packs);
    spoil(site);
    EXPECT_EQ(site.Run().status, 1);
    EXPECT_THAT(site.Log(), ElementsAre(Format("ERROR: Setup Failed(%d)", DB_BAD_SETUP), FINISHED));
    // Even a request in phase 0, which other failed starts drop, is kept here.
    EXPECT_EQ(Status_In(site.Main()), site.request);
  }
}

TEST(Start, AMainThatWillNotOpenIsRecoveredButNeverBackedUp) {
  Site site(Two_Packs);
  site.Remember("old");
  for (const char* file : {"curperm.np", "header.np", "glob0.dic", "glob1.dic"}) {
    Patch_File(site.Main() / file, 0, std::string(100, '\x01'));
  }
  // In phase 2 a Main in this state must not be copied over the Backup. The status file stays, so
  // the work remains due.
  site.request.phase = 2;
  site.Run();
  EXPECT_EQ(Status_In(site.Main()), site.request);

  // Only the first and the last pack matter now. Without Main's dictionary the Backup's gives the
  // sizes of the copy, and while it is half written nothing can be recovered.
  site.request = {.first_pack = 1, .last_pack = 1, .live_pack = 99, .restart_pack = 99, .phase = 1};
  // Remembered before the Backup's dictionaries are marked, so that returning here takes the marks
  // away but leaves Main damaged.
  site.Remember("damaged");
  for (const Db_File glob : {GLOB0_DIC, GLOB1_DIC}) {
    site.Poke_Backup(Glob_Header_Place(glob), 0, GLOB_BEING_WRITTEN);
  }
  // Status 0 goes with a copy that could not be completed, as in the two tests below; a run that
  // is refused or finishes ends with 1.
  EXPECT_EQ(site.Run().status, 0);
  EXPECT_THAT(site.Log(), ElementsAre("ERROR: Setup Failed(-18)", RESTARTED,
                                      "ERROR: cannot use the Backup's global dictionary",
                                      "FATAL ERROR: Please recover Database from backup, rc=-11"));
  EXPECT_EQ(Status_In(site.Main()), site.request);
  site.Return_To("damaged");

  EXPECT_EQ(site.Run().status, 1);
  EXPECT_THAT(site.Log(), ElementsAre("ERROR: Setup Failed(-18)", RESTARTED, "Recover Begins",
                                      FINISHED, "Story Deleted: ", "Stories Lost=0", "Total=0/0"));
  // Recovery has given Main's four files their first contents again, which also shows that the
  // phase 2 run did the Backup no harm.
  EXPECT_THAT(site.Changes_Since("old"), IsEmpty());
}

TEST(Start, AFailedCopyTellsTheOperatorAndStaysDue) {
  Site site(Two_Packs);
  // Phase 1 copies from the Backup into Main and phase 3 from Main to the Backup, so the failing
  // file lies on the side that is written.
  for (const auto& [phase, file, direction] :
       {std::tuple(1, "main/np1", "from"), std::tuple(3, "backup/np1", "to")}) {
    site.request.phase = phase;
    // The second write to the file fails. The first took 63 blocks of 1024 bytes, which is 64512
    // bytes, the offset that the message gives.
    const Run_Result run = site.Run({.faults = {{Call::Write, file, 2}}});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(
        site.Log(),
        IsSupersetOf({Format("FATAL ERROR: Please recover Database %s backup, rc=-5", direction),
                      {"ERROR: Fwrite() failed for file 26, size=1024, n=63, offset=64512"}}));
    EXPECT_THAT(run.output, HasSubstr("------------- HIT ANY KEY TO CONINUE ---------------\n"));
    EXPECT_EQ(Status_In(site.Main()), site.request);
  }
}

// Whether or not the program found a process table to register in.
TEST(Start, ASignalLeavesTheRunToTheNextStart) {
  const Site site(Two_Packs);
  site.Remember("old");
  // The unregistered round goes first, since the segments stay once they are made.
  for (const bool registered : {false, true}) {
    if (registered) Make_Shared_Segments(site.Home() / "shm", Sample_Maps());
    for (const int signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(testing::Message() << "registered " << registered << ", signal " << signal);
      const Fault fault{
          .call = Call::Write, .file = "main/np0", .effect = Effect::Signal, .signal = signal};
      EXPECT_EQ(site.Run({.faults = {fault}}).status, 0);
      // This start has only what the interrupted run left on the disk to go by, status file
      // included, and must bring the files back to the remembered state.
      EXPECT_EQ(site.Start().status, 1);
      EXPECT_THAT(site.Changes_Since("old"), IsEmpty());
    }
  }
}

}  // namespace
}  // namespace karvelon::test

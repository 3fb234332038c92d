/*
 * Runs the copy program on a small made-up database in a sandbox and judges it by exit status,
 * output, traced system calls and the differences between two directories. The fixture lays out a
 * source and an old copy; a test then spoils one of them, limits the drive or makes a chosen call
 * fail, and runs the program. Where the size of the drive matters, a file system of known size is
 * mounted under the destination and goes with its object. The last test calls the copying
 * functions in its own process, where the drive must be measured before a file can be created.
 */
#include <gmock/gmock.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <random>

#include "copy/dest_file.h"
#include "copy/space.h"
#include "platform/host/console.h"
#include "storage/files/copy_buffer.h"
#include "support/installation/database.h"
#include "support/installation/installation.h"
#include "support/run.h"
#include "support/sandbox.h"

namespace karvelon::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The exit status expected of a refused or failed copy. A process passes on only the low eight
// bits, so an exit with -1 would be seen as 255.
constexpr int FAILED = 255;
// Counted in sectors of 512 bytes, so two of them make a KB: with the margin, (153655 + 10240) / 2
// = 81947 KB are required. A change to the configuration or the header in the fixture changes this
// number too.
constexpr u32 DB_SECTORS = 153655;     // for the configuration and header of the fixture below
constexpr u32 MARGIN_SECTORS = 10240;  // the 5 MB that the copy keeps to spare

// A file system of a given size at `dir`, for as long as the object lives. A test that does not
// run as root takes a user and a mount namespace of its own to make one.
class Small_File_System {
 public:
  // Never throws for a refused mount; the reason is kept for `Failure`, so that a test can skip
  // itself where mounting is not allowed.
  Small_File_System(fs::path dir, u32 kilobytes) : dir_(std::move(dir)) {
    fs::create_directories(dir_);
    // tmpfs rounds its size up to whole pages, so callers that expect an exact figure pass a
    // multiple of 4 KB.
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    const auto mount = [&] {
      return ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    };
    // Namespaces are tried only when permission is what is lacking; after any other error they
    // would not help. Once the process is in its own namespace, the first mount of a later object
    // can succeed.
    mounted_ = mount() || (errno == EPERM && Enter_Own_Namespace() && mount());
    if (!mounted_) {
      failure_ = "cannot mount a file system here: " + std::string(std::strerror(errno));
    }
  }
  // A copy would unmount the directory while the other object still counts on it.
  Small_File_System(const Small_File_System&) = delete;
  Small_File_System& operator=(const Small_File_System&) = delete;
  ~Small_File_System() {
    // MNT_DETACH takes the file system away even while something in it is in use, together with
    // anything mounted below it, such as the file that one test binds to an entry.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }

  // Empty once it is mounted.
  const std::string& Failure() const { return failure_; }

 private:
  // Moves the whole test process, for the rest of its life, into namespaces where it may mount.
  // The order is fixed: an unprivileged process must write "deny" to setgroups before it may write
  // gid_map. Making the mounts private at the end keeps them from spreading to other namespaces.
  static bool Enter_Own_Namespace() {
    // Both ids are read before `unshare`, since afterwards they show as unmapped until the maps
    // are written. A uid of 1000 gives the map "0 1000 1": one id, 0 inside and 1000 outside.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // The flush makes the kernel take the text at once, so that a refusal shows in the stream's
    // state and not only when it is destroyed, where it would be lost.
    const auto put = [](const char* file, const std::string& text) {
      std::ofstream stream(file);
      return static_cast<bool>(stream << text << std::flush);
    };
    // Inside, the test is root; outside, it keeps its own ids.
    return put("/proc/self/setgroups", "deny") &&
           put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }

  fs::path dir_;
  // Set only by a successful mount, so the destructor does not unmount what this object did not
  // mount.
  bool mounted_ = false;
  std::string failure_;
};

// The copy looks at nothing but two headers, so small files of noise make a source in which any
// misplaced byte shows.
class Twinnex : public ::testing::Test {
 protected:
  Twinnex() {
    Make_Config_File(box.Dir(), 5);
    fs::create_directory(source);
    fs::create_directory(copy);
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(1);
    for (const Db_File file : ALL_DB_FILES) {
      // np1 is empty but for its end byte. np0 has nine whole chunks and a rest of 10 bytes,
      // enough to show how many chunks are read at a time. The others get small even sizes that
      // differ from file to file: 100, 102, 104 and so on.
      const size_t size = file == NP1 ? 0 : file == NP0 ? 9 * COPY_CHUNK + 10 : 100 + 2 * file;
      std::string data(size, '\0');
      std::ranges::generate(data, [&] { return static_cast<char>(random()); });
      // The end byte makes the small files odd in length, and an odd length is what lets the
      // program take a last 0x04 for the end byte.
      Put_File(source / Db_File_Names[file], data + '\x04');
    }
    // The ring position and the dictionary header are what the program looks into before it
    // copies, so real values replace the noise at the start of these two files.
    Poke(source / "curperm.np", 0, RING_POSITION{3, 0});
    Poke(source / "glob1.dic", 0, Init_Ghdr(5));
    // Shows later whether the program has begun to remove the old copy.
    Put_File(copy / "precious", "the last good copy");
  }

  Run_Result Copy(const std::vector<Fault>& faults = {}) {
    return Run_Program(TWINNEX, {.args = {source, copy}, .faults = faults, .trace = true});
  }

  // Has to be declared before the two paths, which are built from it; members are initialized in
  // the order of their declaration.
  const Sandbox box;
  const fs::path source = box / "source";
  const fs::path copy = box / "copy";
};

// The third argument sets the number of buffers. "x" is no number and gives 4; 65538 is 65536 + 2
// and gives 2, as if only 16 bits counted; with "-1" all nine whole chunks of np0 are read before
// anything is written.
TEST_F(Twinnex, ReadsAsManyChunksAsItHasBuffersAndEveryByteArrives) {
  for (const auto& [argument, chunks] : {std::pair{"1", 1}, {"x", 4}, {"65538", 2}, {"-1", 9}}) {
    const Run_Result run = Run_Program(TWINNEX, {.args = {source, copy, argument}, .trace = true});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(Changed_Files(source, copy), IsEmpty());
    // Calls of a full chunk's size before the first write are the reads that filled the buffers.
    const auto first_write = std::ranges::find(run.trace, Call::Write, &Traced_Call::call);
    EXPECT_EQ(std::count_if(run.trace.begin(), first_write,
                            [](const Traced_Call& call) { return call.size == COPY_CHUNK; }),
              chunks);
  }
}

TEST_F(Twinnex, TellsWhatItDoes) {
  std::string expected =
      "TWINNEX Program Started\nRemoving files in dir: The num of sectors in DB is " +
      std::to_string(DB_SECTORS) + "\n";
  // The names stand in the order in which the program creates the files, with prfinfo.dat last.
  // The output is compared as a whole, so the order matters.
  for (const char* name :
       {"np0",        "np1",        "np2",        "np3",        "curperm.np",  "lgdict.np",
        "cdict.np",   "linkhdr.np", "glob0.dic",  "glob1.dic",  "alert0.np",   "alert1.np",
        "src0.idx",   "src1.idx",   "user0.bms",  "user1.bms",  "ualert0.bms", "ualert1.bms",
        "ufold0.bms", "ufold1.bms", "header.np",  "time.idx",   "name.idx",    "date.idx",
        "subj.idx",   "srcbms.knt", "prfbms.knt", "fldbms.knt", "prfinfo.dat"}) {
    expected += "----  Creating " + (copy / name).string() + "\n";
  }
  EXPECT_EQ(Copy().output, expected);
  EXPECT_EQ(Run_Program(TWINNEX, {.args = {source}}).output,
            "  Usage: TWINNEX <Source> <Destination>!\n");
}

// The room is reckoned for a database at full size, whatever the source holds. This drive has it,
// but not the margin as well.
TEST_F(Twinnex, WantsRoomToSpareUnlessToldToDoWithout) {
  // Half the margin is added, then sectors become KB and are rounded down to pages: (153655 +
  // 5120) / 2 = 79387, which gives 79384. That is more than the 76827 KB of the database but less
  // than the 81947 KB with the margin.
  constexpr u32 KB = (DB_SECTORS + MARGIN_SECTORS / 2) / 2 / 4 * 4;  // whole pages
  const Small_File_System small(box / "small", KB);
  if (!small.Failure().empty()) GTEST_SKIP() << small.Failure();
  const fs::path dest = box / "small/copy";
  fs::create_directory(dest);

  const Run_Result refused = Run_Program(TWINNEX, {.args = {source, dest}});
  EXPECT_EQ(refused.status, FAILED);
  EXPECT_THAT(refused.output, EndsWith(Format("ERROR: Insufficient Diskspace: (required=%u Kbytes, "
                                              "avail=%u Kbytes)!\n",
                                              (DB_SECTORS + MARGIN_SECTORS) / 2, KB)));
  // Besides refusing, the program must leave no partly made file behind.
  EXPECT_TRUE(fs::is_empty(dest));

  // The same drive is enough once the further arguments tell the program to do without the margin.
  const Run_Result copied = Run_Program(TWINNEX, {.args = {source, dest, "4", "d", ""}});
  EXPECT_EQ(copied.status, 0) << copied.output;
  EXPECT_THAT(Changed_Files(source, dest), IsEmpty());
}

// The room that the old copy leaves counts, but only what its files hold on the drive, once each.
// Each drive that is refused would have been just large enough, had more been counted.
TEST_F(Twinnex, KeepsTheOldCopyUnlessTheNewOneFitsInItsRoom) {
  // 81947 KB are required, so the page sizes on either side are 81944 for TOO_SMALL and 81948 for
  // ENOUGH. A single page counted wrongly turns the result.
  constexpr u32 REQUIRED_KB = (DB_SECTORS + MARGIN_SECTORS) / 2;
  constexpr u32 TOO_SMALL = REQUIRED_KB / 4 * 4;  // whole pages
  constexpr u32 ENOUGH = TOO_SMALL + 4;
  constexpr u32 LINKED_KB = 1024;
  const fs::path dest = box / "small/copy";
  const struct {
    const char* what;
    u32 kilobytes;
    std::function<void()> prepare;
    // Zero means that the copy must succeed; any other value is the room that the refusal has to
    // report.
    u32 avail_kb = 0;  // when refused
  } cases[]{
      {"room once the old copy is gone", ENOUGH, [] {}},
      {"too little room even then", TOO_SMALL, [] {}, TOO_SMALL},
      {"a sparse file", TOO_SMALL,
       [&] {
         // The file is 1 MB long, but only the page with its last byte takes room. Counting its
         // length would add far more than the 3 KB that are missing.
         Put_File(dest / "sparse", "");
         fs::resize_file(dest / "sparse", 1 << 20);
         Patch_File(dest / "sparse", (1 << 20) - 1, "x");
       },
       TOO_SMALL},
      {"a file linked from elsewhere", ENOUGH,
       [&] {
         // The second name lies outside the destination, so removing the first frees nothing:
         // 81948 - 1024 = 80924 KB remain.
         Put_File(dest / "linked", std::string(LINKED_KB << 10, 'x'));
         fs::create_hard_link(dest / "linked", box / "small/linked");
       },
       ENOUGH - LINKED_KB},
      {"a list that is kept and names the directory again", ENOUGH,
       [&] { Put_File(dest / "data.dir", dest.string() + "\r\n"); }, ENOUGH - 4},
      {"a file of another file system, mounted on an entry", TOO_SMALL,
       [&] {
         // The bound file shows its megabyte at this entry, but the bytes lie on another drive and
         // give no room here.
         Put_File(box / "elsewhere", std::string(LINKED_KB << 10, 'x'));
         Put_File(dest / "mounted", "");
         ASSERT_EQ(::mount((box / "elsewhere").c_str(), (dest / "mounted").c_str(), nullptr,
                           MS_BIND, nullptr),
                   0)
             << std::strerror(errno);
       },
       TOO_SMALL},
  };
  for (const auto& [what, kilobytes, prepare, avail_kb] : cases) {
    // Made anew in each round, after the last one's destructor has unmounted the old one, so each
    // case starts from an empty drive of its own size.
    const Small_File_System small(box / "small", kilobytes);
    if (!small.Failure().empty()) GTEST_SKIP() << small.Failure();
    fs::create_directory(dest);
    // Puts a full old copy in place, without the margin, so that the copy under test can only fit
    // once these files count as room.
    ASSERT_EQ(Run_Program(TWINNEX, {.args = {source, dest, "4", "d", ""}}).status, 0) << what;
    Put_File(dest / "precious", "the last good copy");
    prepare();
    // A record of the destination as the case left it, against which a refused run is compared.
    Copy_Directory(dest, box / "old");

    const Run_Result run = Run_Program(TWINNEX, {.args = {source, dest}});
    if (avail_kb == 0) {
      EXPECT_EQ(run.status, 0) << what << '\n' << run.output;
      EXPECT_THAT(Changed_Files(source, dest), IsEmpty()) << what;
      continue;
    }
    EXPECT_EQ(run.status, FAILED) << what;
    EXPECT_EQ(run.output,
              Format("TWINNEX Program Started\nnothing removed from %s/: the copy would not fit "
                     "even without its files\nERROR: Insufficient Diskspace: (required=%u Kbytes, "
                     "avail=%u Kbytes)!\n",
                     dest.c_str(), REQUIRED_KB, avail_kb))
        << what;
    EXPECT_THAT(Changed_Files(box / "old", dest), IsEmpty()) << what;
  }
}

// Each pair holds the text of the source and of its copy. "ab" with 0x04 has 3 bytes, so its last
// one is the end byte and nothing is added; "a" with 0x04 has 2, so there 0x04 is data and a
// second one follows. "abc" is odd too but does not end in 0x04.
TEST_F(Twinnex, TakesALastByteForTheEndByteOnlyInAFileOfOddLength) {
  const std::map<std::string, std::pair<std::string, std::string>> cases{
      {"np0", {"", "\x04"}},
      {"np1", {"ab\x04", "ab\x04"}},
      {"np2", {"abc", "abc\x04"}},
      {"np3", {"a\x04", "a\x04\x04"}},
  };
  for (const auto& [name, text] : cases) Put_File(source / name, text.first);
  ASSERT_EQ(Copy().status, 0);
  for (const auto& [name, text] : cases) EXPECT_EQ(File_Text(copy / name), text.second);
}

TEST_F(Twinnex, CopiesACopyOfARealDatabaseUnchanged) {
  const Installation site(box.Dir(), {.packs = 3});
  ASSERT_EQ(Run_Program(TWINNEX, {.args = {site.Main(), copy}}).status, 0);
  // Only this second copy is compared with its source; the first may still have to give a file its
  // end byte.
  ASSERT_EQ(Run_Program(TWINNEX, {.args = {copy, site.Backup()}}).status, 0);
  EXPECT_THAT(Changed_Files(copy, site.Backup()), IsEmpty());
}

// Drive letters, backslashes and names in either case must all lead to the right place: C:\MORE
// stands for the directory "more" in the sandbox, by way of drives/c.
TEST_F(Twinnex, SpansDirectoriesBehindDriveLetters) {
  fs::create_directory_symlink(box.Dir(), box / "drives/c");
  fs::create_directory_symlink(box.Dir(), box / "drives/D");
  fs::create_directories(box / "more");
  fs::create_directories(box / "spare/nested");
  fs::rename(source / "np2", box / "more/np2");
  // The blank first line must be passed over and not taken for a directory.
  Put_File(source / "data.dir", "\r\nC:\\MORE\r\n");
  Put_File(copy / "DATA.DIR", "d:\\Spare\r\nD:\\copy\r\n");
  Put_File(box / "spare/np2", "stale");
  Put_File(box / "spare/nested/kept", "");
  // If emptying the destination followed this link, it would remove the source's own files.
  fs::create_directory_symlink(source, box / "spare/link");

  const Run_Result run = Run_Program(TWINNEX, {.args = {"C:\\SOURCE", "D:\\COPY"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.output, HasSubstr("----  Creating D:\\COPY\\np1\n"));
  EXPECT_EQ(File_Text(copy / "np2"), File_Text(box / "more/np2"));
  EXPECT_THAT(Changed_Files(source, copy), ::testing::ElementsAre("DATA.DIR", "data.dir", "np2"));
  // What is left is "nested" and the file in it; the stale np2 and the link itself are gone.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(box / "spare"), {}), 2);
  EXPECT_FALSE(fs::exists(box / "data.dir"));
}

TEST_F(Twinnex, RefusesBeforeItRemovesAnything) {
  const std::string bad_destination = "(0): Invalid Destination Directory";
  // Puts off writing the list until its case is reached. `[=]` copies the path and the text, which
  // may be temporaries in the table below.
  const auto list = [&](const fs::path& dir, const std::string& text) {
    return [=] { Put_File(dir / "data.dir", text); };
  };
  // A case without `prepare` changes nothing, and one without `args` runs with the usual source
  // and copy. Where `box / "absent\r\n"` is passed, the line end of the list is simply part of the
  // path.
  const struct {
    std::string error;
    std::function<void()> prepare = [] {};
    std::vector<std::string> args = {};
  } cases[]{
      {"(-18): Cannot read configuration file", [&] { Make_Config_File(box.Dir(), 129); }},
      {"(-3): Cannot read configuration file", [&] { Put_File("config.np", "\x08\x04."); }},
      {.error = "(0): Invalid Source Directory", .args = {"C:\\", copy}},
      {.error = "(0): Invalid Source Directory", .args = {std::string(67, '/'), copy}},
      {.error = "(0): Please enter the full pathname for source directory",
       .args = {"source", copy}},
      {.error = "(0): Please enter the full pathname for destination directory",
       .args = {source, "C:copy"}},
      {"(0): Invalid Data.dir in Source Directory", list(source, "/without/line/end")},
      {"(0): Invalid Data.dir in Destination Directory", list(copy, std::string(67, '/') + "\r\n")},
      {"(-1): Cannot access all files in Source Database", [&] { fs::remove(source / "np3"); }},
      {"(-21): Cannot access all files in Source Database", list(source, source.string() + "\r\n")},
      {.error = bad_destination, .args = {source, copy / "../source"}},
      {.error = bad_destination, .args = {source, box.Dir()}},
      {bad_destination, list(copy, source.string() + "/.\r\n")},
      {bad_destination, list(copy, box / "absent\r\n")},
      {bad_destination, list(copy, "C:\\CONFIG.NP\r\n")},
      {bad_destination,
       [&] {
         // The source's np3 now leads to a file in the destination, so emptying the destination
         // would destroy what is to be copied.
         fs::rename(source / "np3", copy / "np3");
         fs::create_symlink(copy / "np3", source / "np3");
       }},
      {"(-8): TWINNEX Failed",
       [&] {
         fs::remove(source / "time.idx");
         fs::create_directory(source / "time.idx");
       }},
      {"(0): Cannot Read cuaprckid_old", [&] { Put_File(source / "curperm.np", "abc"); }},
      {"(0): Cannot Read db_ghdr", [&] { fs::resize_file(source / "glob1.dic", 17); }},
      {"(0): Corrupted Global Dictionary", [&] { Patch_File(source / "glob1.dic", 0, "\x01"); }},
  };
  fs::create_directory_symlink(box.Dir(), box / "drives/c");
  // An untouched source, from which each round restores the one it has spoilt.
  Copy_Directory(source, box / "intact");
  for (const auto& [error, prepare, args] : cases) {
    prepare();
    const Run_Result run = Run_Program(
        TWINNEX,
        {.args = args.empty() ? std::vector<std::string>{source, copy} : args, .trace = true});
    EXPECT_EQ(run.status, FAILED) << error;
    EXPECT_THAT(run.output, EndsWith("  ERROR" + error + "!\n"));
    // No removal and no write may even be attempted, which says more than that the old file is
    // still there.
    for (const Traced_Call& call : run.trace) {
      EXPECT_TRUE(call.call != Call::Remove && call.call != Call::Write) << call;
    }
    EXPECT_TRUE(fs::exists(copy / "precious"));
    // Undoes what a case may have changed in the source, in the destination's list and in the
    // configuration, so that the next one fails for its own reason only.
    fs::remove_all(source);
    fs::remove(copy / "data.dir");
    Copy_Directory(box / "intact", source);
    Make_Config_File(box.Dir(), 5);
  }
}

// Takes the calls of one good run and then repeats the run once for each call that matters, with
// just that call failing.
TEST_F(Twinnex, NeverReportsSuccessAfterAFailedCall) {
  ASSERT_EQ(Copy().status, 0);
  // Traced on the second copy, so that the calls include the removal of old files, as they will in
  // the runs below.
  const Call_Trace trace = Copy().trace;
  // One sync for each database file and one more.
  EXPECT_EQ(std::ranges::count(trace, Call::Sync, &Traced_Call::call), DB_FILES + 1);
  const auto last_file = std::ranges::find_if(trace, [](const Traced_Call& call) {
    return call.call == Call::Open && call.Is_On("copy/prfinfo.dat");
  });
  // From the opening of the last file on, only two syncs remain, so the others have been made by
  // then.
  EXPECT_EQ(std::ranges::count(last_file, trace.end(), Call::Sync, &Traced_Call::call), 2)
      << "all other files are on disk before the set is full";
  for (size_t i = 0; i < trace.size(); ++i) {
    const Traced_Call& call = trace[i];
    const bool matters = call.Is_On("np0") || call.Is_On("glob1.dic") || call.Is_On("copy");
    // Nothing was written through a file of the source, so a failed close of it loses no data.
    const bool source_close = call.call == Call::Close && call.path.starts_with(source.string());
    // A failed look at a file that has just been opened loses nothing.
    const bool first_look = call.call == Call::Stat && trace[i - 1].call == Call::Open;
    if (!matters || source_close || first_look) continue;
    // A failed run may have removed these files; with them back, the next run makes the same calls
    // and the fault strikes where it is meant to.
    for (const char* name : {"np0", "glob1.dic"}) Put_File(copy / name, "old");
    const Run_Result run = Copy({Fault_At(trace, i)});
    EXPECT_EQ(run.status, FAILED) << call;
    EXPECT_THAT(run.output, HasSubstr("  ERROR(")) << call;
  }
  // Each write takes only a part of what it is given, and the program must go on with the rest
  // until all has arrived.
  EXPECT_EQ(Copy({{.call = Call::Write, .effect = Effect::Partial, .lasting = true}}).status, 0);
  EXPECT_THAT(Changed_Files(source, copy), IsEmpty());
}

TEST_F(Twinnex, FailsAtASignalAndCompletesWhenRunAgain) {
  for (const bool registered : {false, true}) {
    if (registered) Make_Shared_Segments(box / "shm", Sample_Maps());
    for (const int signal : {SIGINT, SIGTERM}) {
      const Fault fault{.call = Call::Write, .nth = 3, .effect = Effect::Signal, .signal = signal};
      EXPECT_EQ(Copy({fault}).status, FAILED);
    }
  }
  // No clean-up comes between: a plain second run has to replace whatever the interrupted ones
  // left.
  EXPECT_EQ(Copy().status, 0);
  EXPECT_THAT(Changed_Files(source, copy), IsEmpty());
}

// By default either signal would end the process. Here the write that raises it must be followed
// by a complete run.
TEST_F(Twinnex, OutlivesTheSignalsOfAFailedWrite) {
  for (const int signal : {SIGPIPE, SIGXFSZ}) {
    EXPECT_EQ(Copy({{.call = Call::Write, .effect = Effect::Signal, .signal = signal}}).status, 0);
  }
}

TEST_F(Twinnex, CreatesAFileAtFullSizeAndFillsPartOfIt) {
  Set_Base_Dir(BACKUP_DB, copy.string());
  EXPECT_FALSE(Create_Presized_File(BACKUP_DB, NP2, 100)) << "the drive has not been measured";
  // Measures the drive, without which the call above was refused. The next size is only 512 bytes
  // short of 4 GB and is refused all the same.
  Get_Free_Sectors(BACKUP_DB);
  EXPECT_FALSE(Create_Presized_File(BACKUP_DB, NP2, 0xFFFFFE00));

  // More blocks than 16 bits can count, then a whole item and a part of one.
  constexpr size_t SIZE = 70000 * 4 + 3;
  // Two items of 2 bytes make a block of 4. The 280003 bytes are thus 70000 blocks, one item and a
  // single byte.
  std::array<u8, 4> buffer{};
  Set_Copy_Buffer(buffer, 2, 2);
  const File from((source / "np0").string(), Open_Mode::Read);
  // The 7 extra bytes are the 5 skipped in front and 2 left over behind. They must read as zeros,
  // and the end byte is there although nobody wrote it here.
  const File to = Create_Presized_File(BACKUP_DB, NP2, SIZE + 7);
  EXPECT_EQ(Copy_File_Block(from, to, 1, 5, SIZE), 0);
  // Compared inside EXPECT_TRUE so that a failure does not print both texts of some 280000 bytes.
  EXPECT_TRUE(File_Text(copy / "np2") == std::string(5, '\0') + File_Text(source / "np0", 1, SIZE) +
                                             std::string(2, '\0') + '\x04');
  // Only one byte is left at this offset where two are asked for, so the read falls short and
  // gives -4.
  EXPECT_EQ(Copy_File_Block(from, to, *from.Size() - 1, 0, 2), -4);
  // `from` is open for reading only, so the read succeeds and the write fails with -5.
  EXPECT_EQ(Copy_File_Block(from, from, 0, 0, 2), -5);
}

}  // namespace
}  // namespace karvelon::test

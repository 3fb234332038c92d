// A complete installation, for tests, the demo and the benchmarks.
//
//   const Sandbox sandbox;
//   const Installation site(sandbox.Dir(), {.packs = 3});
//   const auto ids = Fill(site, Generate_Stories(300, {.per_pack = 100}));   // stories/writer.h
//   Put_Status(site.Main(), Whole_Ring_Request(site.Main()));
//   EXPECT_EQ(Run_Program(TRIMMOX).status, 1);                               // run.h
//   EXPECT_THAT(Check(site.Main()), IsEmpty());                              // checker/check.h
#pragma once

#include <optional>
#include <string>

#include "support/files.h"
#include "support/installation/service.h"

namespace karvelon::test {

struct Installation_Options {
  u16 packs = 4;
  bool backup = true;                             // false: no Backup database and no BACKUP key
  std::optional<std::string> comp_options = "3";  // letters count from the sixth character on
  User_Maps maps = Sample_Maps();
  // The capacities of the global dictionary; 0 takes what Init_Ghdr gives.
  u16 max_gwords = 0;
  u16 max_syms = 0;
  u16 gsect_size = 0;
};

// The home directory with the INI file, the configuration, the dictionaries, the user maps and the
// server files, and below it two empty databases. There is no shared memory.
class Installation {
 public:
  explicit Installation(const fs::path& home, const Installation_Options& options = {});

  const fs::path& Home() const { return home_; }
  fs::path Main() const { return home_ / "main"; }
  fs::path Backup() const { return home_ / "backup"; }

  // Makes it this process's current and home directory, as a Sandbox does for its own.
  void Enter() const;

  // Keeps both databases as they are, as NAME-main and NAME-backup in `box`; and puts them back,
  // with no log of what ran in between.
  void Keep(const fs::path& box, const std::string& name) const;
  void Put_Back(const fs::path& box, const std::string& name) const;

 private:
  fs::path home_;
};

}  // namespace karvelon::test

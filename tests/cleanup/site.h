// An installation with stories in it and a clean-up requested, on which the real program runs.
#pragma once

#include <gmock/gmock.h>

#include <sstream>

#include "format/layout.h"
#include "support/checker/check.h"
#include "support/checker/raw_database.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/stories/writer.h"

namespace karvelon::test {

using Lines = std::vector<std::string>;

constexpr const char* RESTARTED = "***************  Cleanup Restarted  **************";
constexpr const char* FINISHED = "***************  Cleanup Finished  **************";

constexpr DB_TIME March(u8 day) { return {9, 0, 0, 1996, 3, day}; }

// A pack holds ten days, and a story counts for the latest day so far. So these fit one pack only
// as long as the first is there, and a clean-up deletes the first.
inline void Add_Stories_That_Outgrow_A_Pack(std::vector<Story>& stories) {
  stories.push_back({.time = March(31), .temporary = true, .starts_pack = !stories.empty()});
  for (u8 day = 1; day <= 12; ++day) {
    stories.push_back({.headline = "DAY " + std::to_string(day),
                       .body = "Zorbax wheat rose.\r\n",
                       .tickers = "IBM",
                       .subjects = "GRNS",
                       .seq = day,
                       .time = March(day)});
  }
}

inline Lines Headlines(const std::vector<Raw_Story>& stories) {
  Lines headlines;
  for (const Raw_Story& story : stories) headlines.push_back(story.headline);
  return headlines;
}

class Site : private Sandbox, public Installation {
 public:
  // Requests a clean-up of all packs that hold stories.
  explicit Site(const std::vector<Story>& stories, const Installation_Options& options = {})
      : Installation(Dir(), options) {
    Fill(*this, stories);
    request = Whole_Ring_Request(Main());
  }

  Status_Record request;

  void Request_From(u16 pack) { request.first_pack = request.restart_pack = pack; }

  // Starts the program on whatever status file there is. A traced run does not wait for the disk.
  Run_Result Start(Run_Options options = {}) const {
    options.trace = true;
    fs::remove("DB.LOG");
    return Run_Program(TRIMMOX, options);
  }

  Run_Result Run(const Run_Options& options = {}) const {
    Put_Status(Main(), request);
    return Start(options);
  }

  // Expects the run to leave two sound and equal databases, and gives its console output.
  std::string Clean_Up(const Lines& args = {}) const {
    const Run_Result run = Run({.args = args});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(Log(), testing::IsSupersetOf({"Backup Begins", FINISHED}));
    EXPECT_THAT(Changed_Files(Main(), Backup()), testing::IsEmpty());
    EXPECT_THAT(Check(Main()), testing::IsEmpty());
    return run.output;
  }

  std::vector<Raw_Story> Stories() const { return Raw_Database(Main()).Stories(); }

  // The last start's lines, as "LEVEL: text", or as the bare text where there is no level.
  static Lines Log() {
    Lines lines;
    std::istringstream log(fs::exists("DB.LOG") ? File_Text("DB.LOG") : "");
    for (std::string line; std::getline(log, line, '\r'); log.ignore()) {
      const size_t level = line.find("--") + 2;
      const size_t end = line.find("--  ", level);
      lines.push_back(line.substr(level, end - level) + (end > level ? ": " : "") +
                      line.substr(end + 4));
    }
    return lines;
  }

  // Keeps both databases as they are now, under a name.
  void Remember(const fs::path& name) const {
    Copy_Directory(Main(), name / "main");
    Copy_Directory(Backup(), name / "backup");
  }

  void Return_To(const fs::path& name) const {
    Copy_Directory(name / "main", Main());
    Copy_Directory(name / "backup", Backup());
  }

  Lines Changes_Since(const fs::path& name) const {
    Lines changed = Changed_Files(name / "main", Main());
    for (const auto& file : Changed_Files(name / "backup", Backup())) {
      changed.push_back("backup/" + file);
    }
    return changed;
  }

  template <Storable T>
  void Poke_Backup(Region region, size_t offset, const T& value) const {
    Poke(Backup() / Db_File_Names[region.file], region.offset + offset, value);
  }

  // As the service stores it: a clean-up refuses a Backup that holds a story otherwise than Main.
  template <Storable T>
  void Poke_Both(Region region, size_t offset, const T& value) const {
    Poke(Main() / Db_File_Names[region.file], region.offset + offset, value);
    Poke_Backup(region, offset, value);
  }
};

}  // namespace karvelon::test

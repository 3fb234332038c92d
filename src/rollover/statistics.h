// The report on the current pack: its counters, and how its contents split over the feeds.
#pragma once

#include <string>

namespace karvelon {

// The occasion of a report, which its title names.
enum Stats_Kind {
  STATS_SCREEN,  // goes to the console; every other kind is appended to "NP_STAT.DAT"
  STATS_SAVE_ON_EXIT,
  STATS_ONLINE_SAVE,
  STATS_ROLLOVER,  // in pack 0, first moves the file to "NP_STAT.ODT"
  STATS_MISC,      // the clean-up's, before each roll-over
  STATS_STARTUP,
};

// Asks for a table of the feeds in place of a list, in the reports made before a roll-over.
inline bool Stats_Detail_On = false;

// Reads the current pack without a lock. A report that cannot be written is dropped.
void Print_Db_Stats(Stats_Kind kind);
// Appends the part on the feeds to a report.
void Print_Feed_Stats(std::string& report, Stats_Kind kind);

}  // namespace karvelon

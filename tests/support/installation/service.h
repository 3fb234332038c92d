// What the service's other processes provide: the user maps, the shared memory and the request for
// a clean-up.
#pragma once

#include <array>
#include <optional>

#include "format/limits.h"
#include "support/files.h"

namespace karvelon::test {

// No rule for headlines, trailers or tickers names this feed.
constexpr u8 PLAIN_FEED = 100;

// The sample's feeds, in the order of their slots.
constexpr std::array<u8, 6> SAMPLE_FEEDS{PLAIN_FEED, 11, 5, 8, 7, 101};

struct Sample_Profile {
  u16 profile;
  u16 owner;
};
constexpr std::array<Sample_Profile, 6> SAMPLE_PROFILES{
    {{1, 0}, {2, 0}, {10, 1}, {11, 1}, {20, 2}, {1023, 200}}};

struct User_Maps {
  std::array<u8, MAX_FEEDS> feeds;       // the feed in each slot, or 0
  std::array<u32, MAX_USERS> rights;     // the slots that each user may read
  std::array<u16, MAX_PROFILES> owners;  // the user of each profile, or NONE
};

// The feeds and profiles above. Users 0 and 3 read every feed, user 1 the slots 0 to 2, user 2 the
// slots 1 and 3, and user 200 slot 5.
User_Maps Sample_Maps();

// Writes "userdat.db" and "userprf.db".
void Make_Map_Files(const fs::path& dir, const User_Maps& maps);

// Creates the process table, the feed segment and the two user segments in `dir`, which should be
// the one in KARVELON_SHAREMEM. Each feed of the maps is named "F" and its number. Segments that
// exist are overwritten in place, so a process that has them attached sees the new tables.
void Make_Shared_Segments(const fs::path& dir, const User_Maps& live);

// The content of "CLSTATUS.DAT".
struct Status_Record {
  u16 first_pack = 0;
  u16 last_pack = 0;
  u16 live_pack = 0;
  u16 restart_pack = 0;
  u16 restart_story = 0;
  u16 phase = 0;
  u32 cutoff_date = 0;
  bool operator==(const Status_Record&) const = default;
};

// A request for every pack from the oldest to the current one.
Status_Record Whole_Ring_Request(const fs::path& database, u32 cutoff_date = 0);

void Put_Status(const fs::path& database, const Status_Record& status);
// Nothing when there is no status file.
std::optional<Status_Record> Status_In(const fs::path& database);

}  // namespace karvelon::test

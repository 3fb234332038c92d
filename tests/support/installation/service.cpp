/*
 * Turns one User_Maps into the tables that programs read, either as two map files or as shared
 * segments where the same arrays sit at other offsets. The clean-up request is a Status_Record
 * stored whole, so Status_In reads back what Put_Status wrote. Whole_Ring_Request takes its packs
 * from the database's "curperm.np", which must exist by then.
 */
#include "support/installation/service.h"

#include <algorithm>

namespace karvelon::test {
namespace {

constexpr const char* STATUS_FILE_NAME = "CLSTATUS.DAT";

// Patching keeps the same file, which a running process may have mapped; replacing it could leave
// that process with the old one.
void Put_Segment(const fs::path& file, std::string_view content) {
  if (fs::exists(file)) {
    Patch_File(file, 0, content);
  } else {
    Put_File(file, content);
  }
}

// The feed codes twice, the pointers to their names, a record for each feed, and then the names.
std::string Feed_Segment(const User_Maps& live) {
  constexpr size_t NAME_POINTERS = 0x844;
  constexpr size_t RECORDS = 0x1044;
  constexpr size_t RECORD_SIZE = 176;
  constexpr size_t TRANSLATION_TABLE = 8;

  std::string segment = Stored_Form(live.feeds) + Stored_Form(live.feeds);
  segment.resize(RECORDS + FEED_CODES * RECORD_SIZE);
  for (size_t feed = 0; feed < FEED_CODES; ++feed) {
    // The record of feed 5 starts at 0x1044 + 5 * 176 = 0x13B4, and its pointer is at 0x844 + 5 *
    // 4 = 0x858.
    segment[RECORDS + feed * RECORD_SIZE + TRANSLATION_TABLE] = '\xFF';
    // Set before the name is appended, while the size is still the offset at which the name will
    // begin. The bytes are taken anew each time, since appending may move the string.
    Store(Bytes_Of(segment), NAME_POINTERS + feed * sizeof(u32), static_cast<u32>(segment.size()));
    // Code 0 marks an empty slot, so it gets no name. A feed in no slot has an empty name, just
    // the zero byte.
    if (feed != 0 && std::ranges::count(live.feeds, feed) > 0) {
      segment += "F" + std::to_string(feed);
    }
    segment += '\0';
  }
  // A fixed size, however long the names are, lets a later call overwrite the segment from end to
  // end.
  segment.resize(0x10000);
  return segment;
}

}  // namespace

User_Maps Sample_Maps() {
  User_Maps maps{};
  std::ranges::copy(SAMPLE_FEEDS, maps.feeds.begin());
  // Bit n stands for slot n: user 2's 0b001010 sets bits 1 and 3. Users not listed keep 0 and read
  // nothing.
  maps.rights[0] = maps.rights[3] = 0b111111;
  maps.rights[1] = 0b000111;
  maps.rights[2] = 0b001010;
  maps.rights[200] = 0b100000;
  // Zero would not do for "no owner", because user 0 owns profiles 1 and 2.
  maps.owners.fill(NONE);
  for (const auto [profile, owner] : SAMPLE_PROFILES) maps.owners[profile] = owner;
  return maps;
}

void Make_Map_Files(const fs::path& dir, const User_Maps& maps) {
  Put_File(dir / "userdat.db", Stored_Form(maps.feeds) + Stored_Form(maps.rights));
  Put_File(dir / "userprf.db", Stored_Form(maps.owners));
}

void Make_Shared_Segments(const fs::path& dir, const User_Maps& live) {
  fs::create_directories(dir);
  Put_Segment(dir / "KVPID20", Stored_Form(std::array<u32, 16>{}));
  Put_Segment(dir / "KVBMF20", Feed_Segment(live));
  Put_Segment(dir / "USERBMF", std::string(0x400, '\0') + Stored_Form(live.rights));
  Put_Segment(dir / "USERBMPID", std::string(0x800, '\0') + Stored_Form(live.owners));
}

Status_Record Whole_Ring_Request(const fs::path& database, u32 cutoff_date) {
  // The file holds the current pack first, then the oldest; the request starts, and would restart,
  // at the oldest.
  const auto [current, oldest] = Peek<std::array<u16, 2>>(database / "curperm.np", 0);
  return {.first_pack = oldest,
          .last_pack = current,
          .live_pack = current,
          .restart_pack = oldest,
          .cutoff_date = cutoff_date};
}

void Put_Status(const fs::path& database, const Status_Record& status) {
  Put_File(database / STATUS_FILE_NAME, Stored_Form(status));
}

std::optional<Status_Record> Status_In(const fs::path& database) {
  if (!fs::exists(database / STATUS_FILE_NAME)) return std::nullopt;
  return Peek<Status_Record>(database / STATUS_FILE_NAME, 0);
}

}  // namespace karvelon::test

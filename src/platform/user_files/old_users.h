// The old user files "USER.DAT" and "USER.PRF" of the current directory, and the two tables made
// from them. The tables are private blocks, which the caller frees, after a failure too. Results
// are host codes: a file that is cut short, or holds more than the tables can, is HOST_INVALID.
#pragma once

#include <array>

#include "platform/capacities.h"
#include "platform/host/ipc/blocks.h"
#include "platform/user_files/file_cursor.h"

namespace karvelon {

constexpr u16 MAX_OLD_USERS = 250;

struct [[gnu::packed]] OLD_USER_BMF {
  std::array<u8, 35> unused1;
  u32 feeds;  // a set of feed slots
  std::array<u8, 22> unused2;
  u16 profiles;
  u16 regular_profiles;
  u16 marked_profiles;
};
static_assert(sizeof(OLD_USER_BMF) == 67 && offsetof(OLD_USER_BMF, profiles) == 61);

struct OLD_PROFILE {
  std::array<u8, 2> id;
  u16 word;  // 0xFFFF in a marked profile
  u16 unused;
};

struct OLD_USER_BMPID {
  std::array<OLD_PROFILE, PROFILES_PER_USER> regular;
  std::array<OLD_PROFILE, PROFILES_PER_USER> marked;
};
static_assert(sizeof(OLD_USER_BMPID) == 192);

using Old_User_Header = std::array<u8, 64>;

// Fills both halves of `header` with the first half of the file's header block. No file is no
// error; one that is still to be converted is HOST_INVALID, and the operator is told.
[[nodiscard]] int Check_User_Dat_Version(Old_User_Header& header);

constexpr int USER_DAT_UNCONVERTED = 0xFF02;

// Makes the table of OLD_USER_BMF. A file that does not open has no users, and they have no table.
[[nodiscard]] int Load_User_Dat_Bmf(u16& users, Block_Handle& bmf);

// Makes the table of OLD_USER_BMPID and enters the profile counts in `bmf`, if the file opens.
// Without users there is nothing to read, and no table.
[[nodiscard]] int Load_User_Prf_Bmpid(u16 users, Block_Handle bmf, Block_Handle& bmpid);

// Files in `bmpid` as many profiles of each user as `bmf` says there are.
[[nodiscard]] int GetPrfBmpid(u16 users, Block_Handle bmf, Block_Handle bmpid, File_Cursor& file);

}  // namespace karvelon

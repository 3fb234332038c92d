#include "platform/user_files/old_users.h"

#include <algorithm>

#include "platform/host/console.h"
#include "platform/host/host_code.h"

namespace karvelon {
namespace {

constexpr std::string_view USER_FILE = "USER.DAT";
constexpr std::string_view PROFILE_FILE = "USER.PRF";

constexpr u8 CONVERTED_MARK = 'V';
constexpr size_t VERSION_TEXT_SIZE = 6;
constexpr u16 MARKED = 0xFFFF;

struct [[gnu::packed]] USER_RECORD {
  u8 in_use;
  std::array<u8, 37> unread1;
  u32 feeds;
  std::array<u8, 2> unread2;
};
static_assert(sizeof(USER_RECORD) == 44);

struct [[gnu::packed]] PRF_PLACE {
  u16 profiles;
  u32 offset;
};
using PRFRECORD = std::array<PRF_PLACE, MAX_OLD_USERS>;
static_assert(sizeof(PRFRECORD) == 1500);

struct PROFILE_HEAD {
  std::array<u8, 2> id;
  u16 word;
  u16 body_length;
};

// Leaves the cursor at the header block.
int Pass_Version(File_Cursor& file, int code_if_unconverted) {
  u8 mark = 0;
  if (const int rc = file.Read(Bytes_Of(mark))) return rc;
  if (mark == CONVERTED_MARK) return file.Skip(VERSION_TEXT_SIZE);
  Print(" USER.DAT needs to be converted for V1.20.  Use QUILLBAR.EXE to convert USER.DAT.\n");
  return code_if_unconverted;
}

int Load_Profile(File_Cursor& file, OLD_USER_BMF& counts, OLD_USER_BMPID& lists) {
  PROFILE_HEAD head{};
  if (const int rc = file.Read(Bytes_Of(head))) return rc;
  const bool marked = head.word == MARKED;
  const u16 used = marked ? u16{counts.marked_profiles} : u16{counts.regular_profiles};
  if (used >= PROFILES_PER_USER) return HOST_INVALID;
  (marked ? lists.marked : lists.regular)[used] = {head.id, head.word, 0};
  marked ? ++counts.marked_profiles : ++counts.regular_profiles;
  return file.Skip(head.body_length);
}

}  // namespace

int Check_User_Dat_Version(Old_User_Header& header) {
  File_Cursor file{{USER_FILE, Open_Mode::Read}};
  if (!file.file) {
    const int rc = Last_Host_Code();
    return rc == HOST_NOT_FOUND || rc == HOST_PATH_NOT_FOUND ? 0 : rc;
  }
  const Bytes half = Bytes_Of(header, header.size() / 2);
  if (const int rc = Pass_Version(file, HOST_INVALID)) return rc;
  if (const int rc = file.Read(half)) return rc;
  std::ranges::copy(half, header.begin() + half.size());
  return 0;
}

int Load_User_Dat_Bmf(u16& users, Block_Handle& bmf) {
  users = 0;
  bmf = NO_BLOCK;
  File_Cursor file{{USER_FILE, Open_Mode::Read}};
  if (!file.file) return 0;

  u16 count = 0;
  if (const int rc = Pass_Version(file, USER_DAT_UNCONVERTED)) return rc;
  if (const int rc = file.Skip(sizeof(Old_User_Header))) return rc;
  if (const int rc = file.Read(Bytes_Of(count))) return rc;
  if (count > MAX_OLD_USERS) return HOST_INVALID;
  users = count;
  if (users == 0) return 0;

  if (const int rc = Alloc_Seg(users * sizeof(OLD_USER_BMF), bmf, Seg_Kind::Private)) {
    Print(" *** Not enough memory to load User BMF and BMPID ***\n");
    return rc;
  }
  for (OLD_USER_BMF& user : Table_In<OLD_USER_BMF>(Block_Bytes(bmf))) {
    USER_RECORD record{};
    if (const int rc = file.Read(Bytes_Of(record))) return rc;
    if (record.in_use != 0) user.feeds = record.feeds;
  }
  return 0;
}

int Load_User_Prf_Bmpid(u16 users, Block_Handle bmf, Block_Handle& bmpid) {
  bmpid = NO_BLOCK;
  if (users == 0) return 0;  // a block of no bytes cannot be had
  File_Cursor file{{PROFILE_FILE, Open_Mode::Read}};
  if (!file.file) return 0;

  const std::span counts = Table_In<OLD_USER_BMF>(Block_Bytes(bmf));
  if (users > MAX_OLD_USERS || users > counts.size()) return HOST_INVALID;
  PRFRECORD places{};
  if (const int rc = file.Read(Bytes_Of(places))) return rc;
  if (const int rc = Alloc_Seg(users * sizeof(OLD_USER_BMPID), bmpid, Seg_Kind::Private)) return rc;
  for (u16 user = 0; user < users; ++user) counts[user].profiles = places[user].profiles;

  const int rc = GetPrfBmpid(users, bmf, bmpid, file);
  if (rc != 0) Print("Error: %d - GetPrfBmpid\n", rc);
  return rc;
}

int GetPrfBmpid(u16 users, Block_Handle bmf, Block_Handle bmpid, File_Cursor& file) {
  Print("Loading user BMFs ...\n");
  const std::span counts = Table_In<OLD_USER_BMF>(Block_Bytes(bmf));
  const std::span lists = Table_In<OLD_USER_BMPID>(Block_Bytes(bmpid));
  PRFRECORD places{};
  if (users > std::min({places.size(), counts.size(), lists.size()})) return HOST_INVALID;
  file.position = 0;
  if (const int rc = file.Read(Bytes_Of(places))) return rc;

  for (u16 user = 0; user < users; ++user) {
    file.position = places[user].offset;
    for (auto left = static_cast<i16>(counts[user].profiles); left > 0; --left) {
      if (const int rc = Load_Profile(file, counts[user], lists[user])) return rc;
    }
  }
  return 0;
}

}  // namespace karvelon

#include "platform/shared_segments.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "platform/host/host_code.h"

namespace karvelon {
namespace {

constexpr std::string_view FEED_SEGMENT = "\\SHAREMEM\\KVBMF20";
constexpr std::string_view USER_FEEDS_SEGMENT = "\\SHAREMEM\\USERBMF";
constexpr std::string_view PROFILE_OWNERS_SEGMENT = "\\SHAREMEM\\USERBMPID";
constexpr size_t USER_FEEDS_OFFSET = 0x400;
constexpr size_t PROFILE_OWNERS_OFFSET = 0x800;

constexpr std::array<u16, 2> APPS_WITH_USER_TABLES{3, 4};

std::span<const u8> Feed_Code_Table;

int Open_Segment(std::string_view name, size_t least_size, Block_Handle& block) {
  if (const int rc = Get_Named_Seg(name, block)) return rc;
  if (Block_Bytes(block).size() >= least_size) return 0;
  Free_Seg(block);
  block = NO_BLOCK;
  return HOST_BAD_ADDRESS;
}

template <class T>
int Attach_Table(std::string_view name, size_t offset, size_t count, std::span<const T>& table) {
  Block_Handle block = NO_BLOCK;
  if (const int rc = Open_Segment(name, offset + count * sizeof(T), block)) return rc;
  table = Table_In<const T>(Block_Bytes(block).subspan(offset)).first(count);
  return 0;
}

// The block number means something to the writer only; the names lie in the feed segment itself.
std::string_view Name_At(FAR_POINTER pointer) {
  if (pointer.offset == 0 || pointer.offset >= Bmf_Seg_Base.size()) return {};
  const std::string_view rest = Text_Of(Bmf_Seg_Base.subspan(pointer.offset));
  const size_t length = rest.find('\0');
  return length == std::string_view::npos ? std::string_view() : rest.substr(0, length);
}

}  // namespace

void Load_Feed_Code_Names() {
  std::ranges::transform(Shared_Feed_Code_Ptrs, Feed_Code_Names.begin(), Name_At);
}

int Open_Bmf_Seg(Block_Handle& block) {
  return Open_Segment(FEED_SEGMENT, sizeof(BMF_SEGMENT), block);
}

int Map_Bmf_Views() {
  Block_Handle block = NO_BLOCK;
  if (const int rc = Open_Bmf_Seg(block)) return rc;
  if (!Bmf_Seg_Base.empty()) return Free_Seg(block);

  Bmf_Seg_Base = Block_Bytes(block);
  const BMF_SEGMENT& head = Table_In<const BMF_SEGMENT>(Bmf_Seg_Base).front();
  Feed_Code_Table = head.feed_codes;
  Live_FeedIdMap = head.feed_id_map;
  Shared_Feed_Code_Ptrs = head.feed_code_names;
  Shared_Feed_Records = Table_In<const FEED_RECORD>(Bmf_Seg_Base.subspan(sizeof head));
  return 0;
}

int Attach_Bmf_Views() { return Map_Bmf_Views(); }

int Attach_User_Bmf(u16 app_id) {
  return std::ranges::count(APPS_WITH_USER_TABLES, app_id) > 0 ? Attach_User_Bmf_Any() : 0;
}

int Attach_User_Bmf_Any() {
  if (const int rc =
          Attach_Table(USER_FEEDS_SEGMENT, USER_FEEDS_OFFSET, MAX_USERS, Shared_UserBMF)) {
    return rc;
  }
  return Attach_Table(PROFILE_OWNERS_SEGMENT, PROFILE_OWNERS_OFFSET, MAX_PROFILES,
                      Shared_ProfileMap);
}

u8 Find_Feed_Code_Index(u8 code) {
  const auto found = std::ranges::find(Feed_Code_Table, code);
  return found == Feed_Code_Table.end() ? NO_FEED_INDEX : found - Feed_Code_Table.begin();
}

u8 Feed_Code_At(u8 slot) { return slot < Feed_Code_Table.size() ? Feed_Code_Table[slot] : 0; }

u32 Set_Feed_Bit(u8 code) {
  const u8 slot = Find_Feed_Code_Index(code);
  return slot == NO_FEED_INDEX ? 0 : 1U << slot;
}

u8 Highest_Feed_Code(u32 slots) { return slots == 0 ? 0 : Feed_Code_At(std::bit_width(slots) - 1); }

}  // namespace karvelon

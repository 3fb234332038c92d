// The live feed and user tables, which the service's other processes keep in named shared memory
// and may change at any moment. The views are set at registration, before any other thread starts,
// and last for the run. In a process that is not registered every one of them is empty.
#pragma once

#include <array>
#include <span>
#include <string>

#include "platform/capacities.h"
#include "platform/host/bytes.h"
#include "platform/host/ipc/blocks.h"

namespace karvelon {

struct FAR_POINTER {
  u16 offset;
  u16 block;  // as the writing process numbers its blocks
};

// The head of the feed segment. The per-feed records follow it.
struct BMF_SEGMENT {
  std::array<u8, MAX_FEEDS> feed_codes;
  std::array<u8, MAX_FEEDS> feed_id_map;
  std::array<u8, 2052> unread1;
  std::array<FAR_POINTER, FEED_CODES> feed_code_names;
  std::array<u8, 1024> unread2;
};
static_assert(offsetof(BMF_SEGMENT, feed_code_names) == 0x844 && sizeof(BMF_SEGMENT) == 0x1044);

struct FEED_RECORD {
  std::array<u8, 8> unread1;
  u8 xlat_table;  // the feed's subject translation table, or 0xFF
  std::array<u8, 167> unread2;
};
static_assert(sizeof(FEED_RECORD) == 176);

inline Const_Bytes Bmf_Seg_Base;                            // the whole feed segment
inline std::span<const u8> Live_FeedIdMap;                  // each slot's feed code, 0 when free
inline std::span<const FAR_POINTER> Shared_Feed_Code_Ptrs;  // each feed code's name
inline std::span<const FEED_RECORD> Shared_Feed_Records;    // as many as the segment holds
inline std::span<const u32> Shared_UserBMF;                 // each user's set of feed slots
inline std::span<const u16> Shared_ProfileMap;              // each profile's owner, or 0xFFFF

// The name of each feed code; empty for one that has none.
inline std::array<std::string, FEED_CODES> Feed_Code_Names;

// Copies the names out of the feed segment. One that does not lie whole inside it stays empty.
void Load_Feed_Code_Names();

// These give host codes. A segment too short for the tables in it is HOST_BAD_ADDRESS.
[[nodiscard]] int Open_Bmf_Seg(Block_Handle& block);
// Sets the views of the feed segment, unless they are set already.
[[nodiscard]] int Map_Bmf_Views();
[[nodiscard]] int Attach_Bmf_Views();
// Sets the views of the user tables, if the application is one that works with them.
[[nodiscard]] int Attach_User_Bmf(u16 app_id);
[[nodiscard]] int Attach_User_Bmf_Any();

constexpr u8 NO_FEED_INDEX = 0xFF;

// Between feed codes and the slots of the segment's own code table. Where there is no answer the
// first gives NO_FEED_INDEX and the others 0.
u8 Find_Feed_Code_Index(u8 code);
u8 Feed_Code_At(u8 slot);
u32 Set_Feed_Bit(u8 code);
u8 Highest_Feed_Code(u32 slots);

}  // namespace karvelon

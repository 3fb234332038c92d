// The stored queries and views. Each has a summary for every pack, which says whether its bitmap in
// the server files is valid: NOT_COMPUTED, 0 for no story, or the number of stories.
#pragma once

#include <array>
#include <vector>

#include "format/bitmap.h"
#include "platform/host/sync.h"

namespace karvelon {

// search/objects/held_object.h has the order of the mutexes in this file.
struct Stored_Object {
  Mutex mutex;  // held while the object is computed or changed
  // A user, or NONE while the slot is free. It changes under this mutex and the table's.
  std::atomic<u16> owner = NONE;
  std::vector<BMS_SUM> sums;
};

enum Query_Stage : u8 { QUERY_NEW, QUERY_HALF_SEARCHED, QUERY_FINISHED };

struct QUERY_SLOT : Stored_Object {
  // Known results are read without waiting for `mutex`. This keeps the slot from passing to another
  // query in the middle of such a read.
  Mutex reuse_mutex;
  u32 generation = 0;                // how many queries have had the slot
  u16 start_pack = 0;                // the current pack when the query was made
  std::atomic<u16> restrict_id = 0;  // the object within whose stories it searches
  Query_Stage stage = QUERY_NEW;
};

constexpr u16 MAX_VIEW_MEMBERS = 16;
constexpr u8 VIEW_GROUPS = 4;

using View_Members = std::array<u16, MAX_VIEW_MEMBERS>;  // profiles
using Group_Masks = std::array<u16, VIEW_GROUPS>;        // bit m: member m belongs to the group

struct Profile_Groups {
  u16 member_count = 0;
  View_Members members{};
  u8 used_groups = 0;  // bit g: group g takes part
  Group_Masks group_masks{};
};

// Its owner's stories that hit a profile of every used group but the last, and none of the last.
struct COMBINED_VIEW : Stored_Object, Profile_Groups {};

struct Feed_Choice {
  u32 feed_mask = 0;  // bit s: feed slot s
};

// Its owner's stories from some of the feeds.
struct SOURCE_VIEW : Stored_Object, Feed_Choice {};

template <class View>
struct VIEW_TABLE {
  Mutex mutex;  // guards the taking and freeing of slots
  u16 in_use = 0;
  Bit_Set<MAX_VIEWS> allocated{};
  std::vector<View> records;
};

inline Mutex Query_Table_Mutex;  // guards the taking and freeing of query slots
inline std::vector<QUERY_SLOT> Query_Slots;
inline VIEW_TABLE<COMBINED_VIEW> Cview_Table;
inline VIEW_TABLE<SOURCE_VIEW> Sview_Table;

}  // namespace karvelon

// The numbers of the story sets that a user can look at.
#pragma once

#include "format/limits.h"

namespace karvelon {

using Object_Id = u16;

// Every user has these three.
constexpr Object_Id READABLE_STORIES = 0;
constexpr Object_Id ALL_ALERTS = 1;
constexpr Object_Id ALL_FOLDERS = 3;

// The ids of the objects in the slots of one table.
struct Id_Range {
  Object_Id first;
  u16 slots;

  constexpr bool Holds(Object_Id id) const { return id >= first && id - first < slots; }
  constexpr u16 Slot_Of(Object_Id id) const { return id - first; }
  constexpr Object_Id Id_Of(u16 slot) const { return first + slot; }
};

constexpr Id_Range PROFILE_IDS{1000, MAX_PROFILES};
constexpr Id_Range COMBINED_VIEW_IDS{4000, MAX_VIEWS};
constexpr Id_Range SOURCE_VIEW_IDS{7000, MAX_VIEWS};
constexpr Id_Range QUERY_IDS{10000, MAX_QUERIES};

}  // namespace karvelon

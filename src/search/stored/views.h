// Making, narrowing and deleting stored views. They live in memory, and do not outlast the process.
#pragma once

#include "search/objects/object_id.h"
#include "storage/tables/stored_objects.h"

namespace karvelon {

// Both give the lowest free slot and compute nothing. They fail with DB_TABLE_FULL, or with
// DB_OUT_OF_RANGE when nothing is chosen, or for an owner or a profile that cannot exist.
//
// Entries of NONE, and those that no mask names, are dropped. A group with any bit in its mask
// takes part, even if it is left without members.
[[nodiscard]] int Create_Combined_View(u16 owner, const View_Members& members,
                                       const Group_Masks& masks);
[[nodiscard]] int Create_Source_View(u16 owner, u32 feed_mask);

// These flush the queries within the view first. Anything but such a view of the owner stays.
void Delete_Combined_View(u16 owner, Object_Id id);
void Delete_Source_View(u16 owner, Object_Id id);

// These flush nothing.
void Delete_Owner_Combined_Views(u16 owner);
void Delete_Owner_Source_Views(u16 owner);

// Each of the owner's views that has the profile or feed loses it, once the queries within it are
// flushed. A worker computes the view anew; one that has nothing left is deleted.
void Remove_Cview_Member(u16 owner, u16 profile);
void Remove_Feed_From_Source_Views(u16 owner, u16 feed_slot);

}  // namespace karvelon

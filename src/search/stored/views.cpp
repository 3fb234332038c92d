/*
 * Stores combined views, made of profiles in groups, and source views, made of feeds, through one
 * set of templates. A definition is put in its final form first; Define then copies it into the
 * view's record and marks the summaries unknown. The gate pass is taken first, then the table's
 * mutex, then the view. Narrowing a view or deleting a single one flushes the queries within it
 * beforehand, while deleting all views of an owner does not.
 */
#include "search/stored/views.h"

#include <optional>

#include "bitmaps/summaries.h"
#include "search/objects/held_object.h"
#include "search/objects/view_kinds.h"
#include "search/stored/queries.h"
#include "storage/files/config.h"
#include "storage/status.h"

namespace karvelon {
namespace {

// ---- Definitions

bool Is_Usable(const Feed_Choice& choice) { return choice.feed_mask != 0; }

bool Is_Usable(const Profile_Groups& groups) {
  const auto members = std::span(groups.members).first(groups.member_count);
  // The empty case has to be ruled out first, since std::ranges::max needs at least one element.
  return !members.empty() && std::ranges::max(members) < MAX_PROFILES;
}

u8 Groups_Named_By(const Group_Masks& masks) {
  u8 groups = 0;
  for (u8 group = 0; group < VIEW_GROUPS; ++group) {
    // Masks of 5, 0 and 2 in the first three groups set bits 0 and 2, which gives 5.
    if (masks[group] != 0) groups |= 1U << group;
  }
  return groups;
}

// Drops the entries that are NONE or in no group. The rest keep their order and their groups.
Profile_Groups Closed_Up(const View_Members& entries, const Group_Masks& masks) {
  Profile_Groups kept;
  kept.members.fill(NONE);
  for (u16 entry = 0; entry < MAX_VIEW_MEMBERS; ++entry) {
    const auto names_entry = [&](u16 mask) { return (mask >> entry & 1) != 0; };
    if (entries[entry] == NONE || std::ranges::none_of(masks, names_entry)) continue;
    for (u8 group = 0; group < VIEW_GROUPS; ++group) {
      // The entry's bit moves to its new place: entries 7, NONE, 9 under mask 5 become 7, 9 under
      // mask 3.
      if (names_entry(masks[group])) kept.group_masks[group] |= 1U << kept.member_count;
    }
    kept.members[kept.member_count++] = entries[entry];
  }
  return kept;
}

// Both give nothing when there is nothing to take out.
std::optional<Profile_Groups> Without(const Profile_Groups& groups, u16 profile) {
  View_Members entries = groups.members;
  std::ranges::replace(entries, profile, NONE);
  if (entries == groups.members) return std::nullopt;
  Profile_Groups rest = Closed_Up(entries, groups.group_masks);
  // Worked out from the masks that are left, so a group that has lost its last member drops out.
  rest.used_groups = Groups_Named_By(rest.group_masks);
  return rest;
}

std::optional<Feed_Choice> Without(const Feed_Choice& choice, u16 feed_slot) {
  // The range is tested first, because a shift by the mask's width or more is undefined. Taking
  // slot 1 out of binary 1011 leaves 1001.
  if (feed_slot >= MAX_FEEDS || (choice.feed_mask >> feed_slot & 1) == 0) return std::nullopt;
  return Feed_Choice{choice.feed_mask & ~(1U << feed_slot)};
}

// ---- Slots

template <class View, class Definition>
void Define(View& view, const Definition& definition) {
  static_cast<Definition&>(view) = definition;
  BMS_SUM unknown{.count = NOT_COMPUTED, .blocks = {}};
  // Inverting the empty set marks every block, so that an unknown pack rules none out.
  Bms_Not(unknown.blocks);
  Fill_Summaries(view.sums, unknown);
}

int Create_View(auto& table, u16 owner, const auto& definition) {
  const Gate_Pass pass;
  const Lock table_lock(table.mutex);
  if (table.in_use == MAX_VIEWS) return DB_TABLE_FULL;
  if (owner >= MAX_USERS || !Is_Usable(definition)) return DB_OUT_OF_RANGE;

  // `in_use` matches the number of bits set in `allocated`, so a table that is not full has a
  // clear bit and the search needs no limit.
  u16 slot = 0;
  while (Bms_Test(table.allocated, slot)) ++slot;
  Bms_Set(table.allocated, slot);
  ++table.in_use;
  const Lock view_lock(table.records[slot].mutex);
  Define(table.records[slot], definition);
  table.records[slot].owner = owner;
  return slot;
}

void Free_View(auto& table, u16 owner, u16 slot) {
  const Lock lock(table.mutex);
  const Held_Object view(table.records, slot, owner);
  // A free slot or one of another owner ends here, so Delete_Owner_Views can offer every slot
  // without upsetting `in_use`.
  if (!view) return;
  view->owner = NONE;
  Bms_Clear(table.allocated, slot);
  --table.in_use;
}

void Delete_View(const auto& kind, u16 owner, Object_Id id) {
  if (!kind.ids.Holds(id)) return;
  const Gate_Pass pass;
  Flush_Dependent_Queries(owner, id);
  Free_View(kind.table, owner, kind.ids.Slot_Of(id));
}

void Delete_Owner_Views(auto& table, u16 owner) {
  const Gate_Pass pass;
  const Lock lock(table.mutex);
  for (u16 slot = 0; slot < MAX_VIEWS; ++slot) Free_View(table, owner, slot);
}

// Owners and definitions change only under the table's mutex, so that alone is held over the flush.
void Remove_From_Views(const auto& kind, u16 owner, u16 item) {
  const Gate_Pass pass;
  const Lock table_lock(kind.table.mutex);
  for (u16 slot = 0; slot < MAX_VIEWS; ++slot) {
    if (!Is_Owner(owner, kind.table.records, slot)) continue;
    auto& view = kind.table.records[slot];
    const auto rest = Without(view, item);
    if (!rest) continue;
    const Object_Id id = kind.ids.Id_Of(slot);
    Flush_Dependent_Queries(owner, id);
    if (!Is_Usable(*rest)) {
      // A query made within it meanwhile may lie in a slot that the flush had passed.
      Delete_View(kind, owner, id);
      continue;
    }
    // Locked only now, because the flush requires that its caller holds no view.
    const Lock view_lock(view.mutex);
    Define(view, *rest);
    kind.start_thread({slot, owner, npacks});
  }
}

}  // namespace

int Create_Combined_View(u16 owner, const View_Members& members, const Group_Masks& masks) {
  Profile_Groups groups = Closed_Up(members, masks);
  // Taken from the caller's masks, since closing up clears the mask of a group that names nothing
  // but NONE entries.
  groups.used_groups = Groups_Named_By(masks);
  return groups.used_groups != 0 ? Create_View(Cview_Table, owner, groups) : DB_OUT_OF_RANGE;
}

int Create_Source_View(u16 owner, u32 feed_mask) {
  // Tested here so that an empty choice gives DB_OUT_OF_RANGE even when the table is full.
  return feed_mask != 0 ? Create_View(Sview_Table, owner, Feed_Choice{feed_mask}) : DB_OUT_OF_RANGE;
}

void Delete_Combined_View(u16 owner, Object_Id id) { Delete_View(COMBINED_VIEWS, owner, id); }
void Delete_Source_View(u16 owner, Object_Id id) { Delete_View(SOURCE_VIEWS, owner, id); }

void Delete_Owner_Combined_Views(u16 owner) { Delete_Owner_Views(Cview_Table, owner); }
void Delete_Owner_Source_Views(u16 owner) { Delete_Owner_Views(Sview_Table, owner); }

void Remove_Cview_Member(u16 owner, u16 profile) {
  Remove_From_Views(COMBINED_VIEWS, owner, profile);
}

void Remove_Feed_From_Source_Views(u16 owner, u16 feed_slot) {
  Remove_From_Views(SOURCE_VIEWS, owner, feed_slot);
}

}  // namespace karvelon

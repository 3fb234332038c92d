// A table of links in memory, with an index from each story to its place in a link.
//
// A table is checked when it is loaded, so nothing here distrusts its numbers.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "format/records/link.h"
#include "platform/host/sync.h"

namespace karvelon {

struct Link_Table {
  std::unique_ptr<LINK_RECORD> record;
  // A bank for the even and one for the odd packs; each entry is header * TAKES_PER_HDR + slot, or
  // NONE. Packs take turns in a bank, so an entry counts only if its slot holds the story sought.
  std::vector<u16> index;
  u16 pack = 0;  // whose record was loaded
};

// The Main database's links. Only the thread that stores stories changes them, and any other reads
// them under Link_Sem, which comes before Cur_Pack_Sem.
inline Link_Table Db_Links;
inline Mutex Link_Sem;

// Gives DB_FAILED with db_errno set.
[[nodiscard]] int Alloc_Link_Buffers(Link_Table& table);

void Build_Link_Index(Link_Table& table);
void Set_Link_Index(Link_Table& table, u16 header, u16 slot);
// Leaves the entry alone if a story of a later pack has taken it over.
void Clear_Link_Index(Link_Table& table, u16 header, u16 slot);
// The bank of the index that serves a pack.
std::span<u16> Link_Index_Bank(Link_Table& table, u16 pack);

// Calls `visit(header, slot)` for each take of a link, in the order in which they came.
void For_Each_Take(const LINK_RECORD& links, u16 head, auto visit) {
  for (u16 header = head;; header = links.hdrs[header].next) {
    for (u16 slot = 0; slot < links.hdrs[header].ntakes; ++slot) visit(header, slot);
    if (header == links.hdrs[head].tail) return;
  }
}

std::vector<STORY_ID> Takes_Of(const LINK_RECORD& links, u16 head);

// The neighbours of the take in a slot, and the ends of its link, be that closed or not.
LINK_REFS Link_Refs_At(const LINK_RECORD& links, u16 header, u16 slot);

// The bitmap of the link that holds a story; null if there is no such link, or it has none.
const STORY_BMS* Find_Link_Bitmap(const Link_Table& table, STORY_ID id);

// A story's place in a link that is still in the table. A table answers for two packs: the one that
// it was loaded for, or for Db_Links the current one, and the pack before that.
std::optional<LINK_REFS> Get_Link_Info(const Link_Table& table, STORY_ID id);

}  // namespace karvelon

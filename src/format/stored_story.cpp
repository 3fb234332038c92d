/*
 * Takes a stored story apart from front to back: once Has_Sound_Text_Block accepts it, Tail_Of
 * skips the LZW block and Emlnm_Of checks and splits the rest.
 */
#include "format/stored_story.h"

namespace karvelon {

bool Has_Sound_Text_Block(Const_Bytes story) {
  if (story.size() <= sizeof(LZW_BLOCK)) return false;
  const auto [total, stored] = Load<LZW_BLOCK>(story);
  // The expanded text stays below the limit with its NUL, and the block's head comes on top.
  return total < TEXT_LIMIT + sizeof(LZW_BLOCK) && stored > sizeof(LZW_BLOCK) && stored <= total &&
         stored <= story.size() && story[stored - 1] == 0;
}

// Needs stored to be at most the story's size, which Has_Sound_Text_Block makes sure of.
Const_Bytes Tail_Of(Const_Bytes story) { return story.subspan(Load<LZW_BLOCK>(story).stored); }

bool Is_Marked_Emlnm(Const_Bytes tail) {
  return tail.size() >= sizeof EMLNM_TYPE && Load<u16>(tail) == EMLNM_TYPE;
}

std::optional<Emlnm_View> Emlnm_Of(Const_Bytes tail) {
  if (tail.size() < sizeof(EMLNM_BLOCK) || !Is_Marked_Emlnm(tail)) return std::nullopt;
  const Const_Bytes bytes = tail.subspan(offsetof(EMLNM_BLOCK, table));
  const auto table = Load<PART_TABLE>(bytes);
  // The sum is taken in size_t, so two u16 values cannot wrap: 65535 + 65535 stays 131070.
  const auto inside = [&](size_t offset, size_t length) { return offset + length <= bytes.size(); };
  if (!inside(table.emlnm1_off, table.emlnm1_len) || !inside(table.emlnm2_off, table.emlnm2_len) ||
      !inside(table.emlnm3_off, table.emlnm3_len)) {
    return std::nullopt;
  }
  // extra_off is stale, so the third part's end marks where extra begins.
  return Emlnm_View{table, bytes, bytes.subspan(table.emlnm3_off + table.emlnm3_len)};
}

}  // namespace karvelon

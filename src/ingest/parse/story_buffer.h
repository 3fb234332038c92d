// The parts of a story buffer. Its table comes from outside, so every offset is checked here.
#pragma once

#include <optional>

#include "format/records/story.h"

namespace karvelon {

// A part of length 0 is empty whatever its offset. Nothing for one that leaves the buffer.
std::optional<Const_Bytes> Part_Of(Const_Bytes buffer, u16 offset, u16 length);

struct Text_Parts {
  std::string_view head;
  std::string_view body;
  std::string_view trailer;
  std::string_view ticker_line;
  std::string_view subject_line;
};

std::optional<Text_Parts> Text_Parts_Of(Const_Bytes buffer, const PART_TABLE& table);

// Both `source` and `target` begin with a part table. Copies the three EM/LNM parts to lie directly
// behind the target's, and sets its EM/LNM fields. Gives the offset at which they end; or nothing,
// having written nothing, when they would reach the end of `target` or do not lie in `source`.
std::optional<size_t> Copy_Story_EMLNM(Const_Bytes source, Bytes target);

}  // namespace karvelon

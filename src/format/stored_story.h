// A story in the text area: an LZW block and, if bytes remain, an EM/LNM block.
#pragma once

#include <optional>

#include "format/lzw.h"
#include "format/records/story.h"

namespace karvelon {

// Whether the LZW block has possible lengths, lies inside the story and ends in a zero byte.
bool Has_Sound_Text_Block(Const_Bytes story);

// What lies behind a sound LZW block.
Const_Bytes Tail_Of(Const_Bytes story);

// Whether a tail begins with the type word of an EM/LNM block.
bool Is_Marked_Emlnm(Const_Bytes tail);

struct Emlnm_View {
  PART_TABLE table;
  Const_Bytes bytes;  // from the table to the story's end: what the table's offsets count in
  Const_Bytes extra;  // what lies behind the third part
};

// The EM/LNM block of a tail; nothing unless it is marked as one and lies inside, parts and all.
std::optional<Emlnm_View> Emlnm_Of(Const_Bytes tail);

}  // namespace karvelon

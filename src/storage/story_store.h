// The story texts in the np files. The current pack's newest texts wait in a cache, which its np
// file's mutex guards.
#pragma once

#include <vector>

#include "format/records/story.h"
#include "storage/save_kind.h"

namespace karvelon {

// The story being stored: its text, a NUL, and perhaps an EM/LNM block, Story_Text_Len bytes in
// all.
constexpr size_t STORY_TEXT_BUF_SIZE = 0xFC00;
inline std::vector<char> Story_Text_Buf;
inline u16 Story_Text_Len = 0;
// Its text compressed, as text_job.h leaves it for Save_Story_Text.
inline std::vector<u8> Packed_Text_Buf;
// Not empty while a story is stored again where the disk has it already: its stored bytes, LZW
// block and EM/LNM block, which Save_Story_Text then keeps in place of the text built for it.
// Stored so, each text of the pack goes where it lay, and never over one that is still to come.
inline Const_Bytes Kept_Story_Bytes;

// Gives DB_FAILED with db_errno set.
[[nodiscard]] int Alloc_Text_Buffers();

// Empties the cache, for a current pack whose texts so far are all in the file.
void Reset_Text_Cache();

// Adds the compressed text, and what follows the text, to the cache. Gives its stored length,
// DB_PACK_FULL, DB_TOO_LONG, or the failure of a flush on Main.
[[nodiscard]] int Save_Story_Text(Save_Kind kind);

// Writes the cache out, and mirrors it in every kind of save. A flush for sole use does not empty
// it, so the next flush writes the same bytes again.
[[nodiscard]] int Flush_Text_Buffer(Save_Kind kind);

// Fills `offsets` from entry `first` of a pack's table of text offsets.
[[nodiscard]] int Read_Story_Offsets(u16 pack, u16 first, std::span<u16> offsets);

struct Stored_Story {
  std::vector<u8> bytes;  // see format/stored_story.h
  u16 table_pos = NONE;   // of the EM/LNM block's part table, if there is one
};

// Reads and checks a story. Gives `table_pos` when the EM/LNM block ends in an extra part the size
// of a profile bitmap, 1 for any other story, or a failure, which leaves `story` empty.
[[nodiscard]] int Read_Story(STORY_ID id, Stored_Story& story);

}  // namespace karvelon

// The Cur area: the pack that is being filled.
//
// Every table has the capacity of a full pack, and the counters of `cur_hdr` say how much of it is
// in use; what lies behind that is stale. Only the thread that stores stories changes the tables,
// and the save jobs read them while it waits. A search of the current pack is not synchronised
// with the storing of a story.
#pragma once

#include <atomic>
#include <vector>

#include "format/layout.h"
#include "platform/host/sync.h"

namespace karvelon {

// How many of the newest story records are kept in memory. Set it before the database is opened.
// Whoever stores stories must make a quick save whenever the pack's count reaches a multiple of it.
inline int Hdr_Ring_Size = 128;

struct Cur_Area {
  u16 cur_packid = 0;
  u16 oldest_packid = 0;
  u16 next_packid = 0;
  PACK_HDR* cur_hdr = nullptr;  // in Pack_Hdrs

  Mutex New_Pack_Sem;                   // held while another pack is made current
  Mutex Cur_Pack_Sem;                   // guards hdr_ring and the count of stories
  std::atomic<int> Cur_Pack_Users = 0;  // a new pack waits for 0; notify when lowering it

  // By story.
  std::vector<STORY_RECORD> hdr_ring;  // story s is in slot s % Hdr_Ring_Size
  std::vector<u16> text_offsets;
  std::vector<u32> name_keys;
  std::vector<u8> date_slots;  // entries of the header's date directory

  std::vector<MINUTE_REF> time_tab;
  std::vector<STORY_BMS> src_bms;     // by feed slot
  std::vector<STORY_BMS> palert_bms;  // by profile

  // Three trees, in the order of their entries' own comparison.
  std::vector<u32> lsym_codes;
  std::vector<TREE_LINK> lsym_links;
  std::vector<SYM_REF> sym_refs;
  std::vector<TREE_LINK> sym_links;
  std::vector<SUBJ_REF> subj_refs;
  std::vector<TREE_LINK> subj_links;

  // The occurrences of core and function words: heads and last blocks by code, then the blocks.
  std::vector<WORD_REF> core_refs;
  std::vector<u16> core_last;
  std::vector<CORE_BLOCK> cblk_story;
  std::vector<CORE_BLOCK> cblk_pos;
  std::vector<u16> cblk_next;

  // The same for all other words, with the heads in order of first use.
  std::vector<WORD_REF> word_refs;
  std::vector<u16> word_last;
  std::vector<WORD_BLOCK> wblk_story;
  std::vector<WORD_BLOCK> wblk_pos;
  std::vector<u16> wblk_next;
  std::vector<u16> gword_heads;  // the head of each global word, or NONE
  std::vector<u16> lword_heads;  // the head of each local word

  // The local words in order of first use, and their tree: by length, then by bytes.
  std::vector<u16> lgdict_offs;
  std::vector<char> lgdict_text;
  std::vector<TREE_LINK> lword_links;
};

inline Cur_Area CURPACK;

// For a subject reference, a newer one of the same code, or 0: a shortcut that is never saved.
inline std::vector<u16> Subj_Chain;

// Takes the ring's size from DB_CONFIG, and sets the library's variables as they are before a load.
void dbInitVar();

// Needs the global dictionary's header. Gives DB_FAILED with db_errno set.
[[nodiscard]] int Alloc_Cur_Mem();

}  // namespace karvelon

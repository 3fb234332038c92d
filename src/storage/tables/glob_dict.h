// The Glob area: which packs use each symbol, subject, global word and core word.
//
// It changes only during a roll-over, behind the closed gate. There are two files so that the one
// that an open would read stays whole while the roll-over writes the other.
#pragma once

#include <string_view>
#include <vector>

#include "format/layout.h"
#include "storage/tables/memory.h"

namespace karvelon {

inline GLOB_HDR db_ghdr;

// Each entry has a set of packs and their number. A symbol or word slot that no pack uses is free.
// The current pack's bits still describe the pack that had its place in the ring before.
struct Glob_Area {
  std::vector<u16> gsym_npacks;
  Rows<u8> gsym_packs;
  std::vector<u32> gsym_keys;
  std::vector<TREE_LINK> gsym_links;  // by key

  std::vector<u16> gsubj_npacks;
  Rows<u8> gsubj_packs;

  std::vector<u16> gword_npacks;
  Rows<u8> gword_packs;
  std::vector<GWORD_TEXT_REF> gword_text;
  std::vector<TREE_LINK> gword_links;  // by length, then by bytes
  Rows<char> gword_sects;

  std::vector<u16> core_npacks;
  Rows<u8> core_packs;
};

inline Glob_Area GDICT;

inline Tree Gsym_Tree() { return Global_Tree(GDICT.gsym_links, db_ghdr.nsyms, db_ghdr.sroot); }
inline Tree Gword_Tree() { return Global_Tree(GDICT.gword_links, db_ghdr.ngword, db_ghdr.groot); }

// The coded text of a global word; empty when its reference leads out of the sections.
inline std::string_view Gword_Text(u16 word) {
  const GWORD_TEXT_REF ref = GDICT.gword_text[word];
  if (ref.section >= GWORD_SECTIONS || ref.offset + ref.length > db_ghdr.gsect_size) return {};
  return {GDICT.gword_sects[ref.section].data() + ref.offset, ref.length};
}

// Whether a header is of a finished dictionary, with counts that its capacities allow.
bool Is_Usable(const GLOB_HDR& hdr);

// These need db_ghdr, and give DB_FAILED with db_errno set.
[[nodiscard]] int Alloc_Glob_Mem();
[[nodiscard]] int Read_Glob_Dict(Db_File file);
[[nodiscard]] int Load_Glob_Mem();

// Writes and mirrors the file that an open will read once the pack after the current one is
// current.
[[nodiscard]] int Write_Glob_Dict();

}  // namespace karvelon

#include "open/vet_cur.h"

#include <algorithm>

#include "format/word_block.h"
#include "storage/damage.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/memory.h"

namespace karvelon {
namespace {

template <class T>
void Clear_From(std::vector<T>& table, size_t first, T empty = {}) {
  std::fill(table.begin() + first, table.end(), empty);
}

void Clear_Stale_Entries(Cur_Area& cur, const PACK_HDR& hdr) {
  Clear_From(cur.lsym_links, hdr.lsym);
  Clear_From(cur.sym_links, hdr.syms);
  Clear_From(cur.subj_links, hdr.subj);
  Clear_From(cur.lword_links, hdr.lwrd);
  Clear_From(cur.lword_heads, hdr.lwrd, NONE);
  Clear_From(cur.cblk_next, hdr.cdbuf, NONE);
  Clear_From(cur.wblk_next, hdr.lgdbf, NONE);
  if (hdr.cwrd == 0) Clear_From(cur.core_refs, 0, UNUSED_WORD_REF);
  if (hdr.wrefs == 0) Clear_From(cur.gword_heads, 0, NONE);
}

bool Trees_Are_Sound(Cur_Area& cur, const PACK_HDR& hdr) {
  const auto sound = [](std::span<TREE_LINK> links, u16 count) {
    return Pack_Tree(links, count).Is_Sound([&](u16 node) { return node < count; });
  };
  return sound(cur.lsym_links, hdr.lsym) && sound(cur.sym_links, hdr.syms) &&
         sound(cur.subj_links, hdr.subj) && sound(cur.lword_links, hdr.lwrd);
}

// Each head in use leads through just the blocks that its count needs, and no block has two owners.
bool Chains_Are_Sound(std::span<const WORD_REF> heads, std::span<const u16> last,
                      std::span<const u16> next, size_t block_size) {
  std::vector<bool> owned(next.size());
  for (size_t word = 0; word < heads.size(); ++word) {
    if (!heads[word].In_Use()) continue;
    size_t blocks = 0;
    for (u16 block = heads[word].block; block != NONE; block = next[block], ++blocks) {
      if (block >= next.size() || owned[block]) return false;
      if (next[block] == NONE && block != last[word]) return false;
      owned[block] = true;
    }
    if (heads[word].count == 0 || blocks != heads[word].Blocks(block_size)) return false;
  }
  return true;
}

bool Core_Words_Are_Sound(Cur_Area& cur, const PACK_HDR& hdr) {
  return Chains_Are_Sound(cur.core_refs, cur.core_last, std::span(cur.cblk_next).first(hdr.cdbuf),
                          CORE_BLOCK().size());
}

// The next word is written at `lbyte`, and the roll-over will sort them all.
bool Local_Text_Is_Sound(Cur_Area& cur, const PACK_HDR& hdr) {
  const Word_Block local{std::span(cur.lgdict_offs).first(hdr.lwrd + 1),
                         {cur.lgdict_text.data(), hdr.lbyte}};
  return hdr.lwrd == 0 ||
         (local.offsets.back() == hdr.lbyte && local.Is_Sound() && local.Has_Whole_Words());
}

bool Other_Words_Are_Sound(Cur_Area& cur, const PACK_HDR& hdr) {
  const auto is_head = [&](u16 head) { return head < hdr.wrefs && cur.word_refs[head].In_Use(); };
  return std::ranges::all_of(std::span(cur.lword_heads).first(hdr.lwrd), is_head) &&
         std::ranges::all_of(cur.gword_heads,
                             [&](u16 head) { return head == NONE || is_head(head); }) &&
         Chains_Are_Sound(std::span(cur.word_refs).first(hdr.wrefs), cur.word_last,
                          std::span(cur.wblk_next).first(hdr.lgdbf), WORD_BLOCK().size());
}

bool Symbols_Are_Sound(Cur_Area& cur, const PACK_HDR& hdr) {
  return std::ranges::all_of(std::span(cur.sym_refs).first(hdr.syms), [&](SYM_REF ref) {
    return ref.symbol >= -hdr.lsym && ref.symbol < db_ghdr.max_syms && ref.story < MAX_STORIES;
  });
}

bool Subjects_Are_Sound(Cur_Area& cur, const PACK_HDR& hdr) {
  return std::ranges::all_of(std::span(cur.subj_refs).first(hdr.subj), [](SUBJ_REF ref) {
    return ref.code < SUBJECT_CODES && ref.story < MAX_STORIES;
  });
}

// The next text is written at `txtsize` and will be looked for where the offsets end.
bool Text_End_Is_Sound(Cur_Area& cur, const PACK_HDR& hdr) {
  return (hdr.nseg - 1) * SEGMENT_SIZE + cur.text_offsets[hdr.stor] == hdr.txtsize;
}

}  // namespace

int Vet_Cur_Area() {
  const struct {
    bool (*is_sound)(Cur_Area&, const PACK_HDR&);
    Db_File file;
    const char* subject;
  } checks[]{
      {Trees_Are_Sound, CURPERM_NP, "trees"},
      {Core_Words_Are_Sound, CDICT_NP, "word chains"},
      {Local_Text_Is_Sound, LGDICT_NP, "words"},
      {Other_Words_Are_Sound, LGDICT_NP, "word chains"},
      {Symbols_Are_Sound, DATE_IDX, "symbols"},
      {Subjects_Are_Sound, SUBJ_IDX, "subjects"},
      {Text_End_Is_Sound, Np_Slot(CURPACK.cur_packid).file, "text offsets"},
  };
  Clear_Stale_Entries(CURPACK, *CURPACK.cur_hdr);
  for (const auto& check : checks) {
    bool sound = false;
    // The walks note where they have been.
    if (const int rc = Allocating([&] { sound = check.is_sound(CURPACK, *CURPACK.cur_hdr); })) {
      return rc;
    }
    if (sound) continue;
    return Refuse_Damaged(
        check.file, Format("the %s of pack %u are damaged", check.subject, CURPACK.cur_packid),
        DB_READ_FAILED);
  }
  return DB_OK;
}

}  // namespace karvelon

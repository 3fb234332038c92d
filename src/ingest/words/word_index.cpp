#include "ingest/words/word_index.h"

#include <algorithm>

#include "format/word_block.h"
#include "platform/host/console.h"
#include "storage/files/word_dump.h"
#include "storage/settings.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/local_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

// Changes whenever the word tables are cleared. The global dictionary changes only between packs,
// so a word keeps its head for as long as this stays.
u32 Generation = 1;

// One of the two families of occurrence blocks.
template <class Block>
struct Block_Pool {
  std::vector<Block>& stories;
  std::vector<Block>& positions;
  std::vector<u16>& next;
  u16& in_use;
};

// Adds an occurrence in the story being stored to a head that is in use. A head whose count is 0
// is about to get its first.
template <class Block>
int Append_Occurrence(WORD_REF& head, u16& last_block, Block_Pool<Block> pool, u16 position) {
  if (head.count >= MAX_OCCURRENCES) return DB_PACK_FULL;
  const u16 story = CURPACK.cur_hdr->stor;
  if (head.count == 0) {
    head = {story, position, NONE, 1};
    return DB_OK;
  }

  const size_t entry = (head.count - 1U) % std::tuple_size_v<Block>;
  if (entry == 0) {
    if (pool.in_use >= pool.next.size()) return DB_PACK_FULL;
    (head.count == 1 ? head.block : pool.next[last_block]) = pool.in_use;
    last_block = pool.in_use++;
  }
  pool.stories[last_block][entry] = story;
  pool.positions[last_block][entry] = position;
  return ++head.count == MAX_OCCURRENCES ? DB_PACK_FULL : DB_OK;
}

constexpr WORD_REF NEW_HEAD{NONE, NONE, NONE, 0};

void Clear_Core_Tables() {
  std::ranges::fill(CURPACK.core_refs, UNUSED_WORD_REF);
  std::ranges::fill(CURPACK.core_last, NONE);
  std::ranges::fill(CURPACK.cblk_next, NONE);
}

void Clear_Word_Tables() {
  std::ranges::fill(CURPACK.word_last, NONE);
  std::ranges::fill(CURPACK.wblk_next, NONE);
  std::ranges::fill(CURPACK.gword_heads, NONE);
  std::ranges::fill(CURPACK.lword_heads, NONE);
  ++Generation;
}

// NONE when all heads are taken.
u16 Take_Head() {
  u16& wrefs = CURPACK.cur_hdr->wrefs;
  if (wrefs >= MAX_WORD_REFS) return NONE;
  CURPACK.word_refs[wrefs] = NEW_HEAD;
  return wrefs++;
}

// The head of a word, which is made at its first use in the pack; NONE when there is no room.
u16 Head_Of(std::string_view word, std::string_view written) {
  if (const auto global = Search_Gwdict(word)) {
    u16& head = CURPACK.gword_heads[*global];
    if (head != NONE) return head;
    head = Take_Head();
    if (head == NONE) return NONE;
    ++CURPACK.cur_hdr->gwrd;
    Dump_Word(Gwords_File, written);
    return head;
  }
  const int slot = Add_Local_Word(word, written);
  if (slot < 0) return NONE;
  u16& head = CURPACK.lword_heads[slot];
  if (head == NONE) head = Take_Head();
  return head;
}

int Append_To_Head(u16 head, u16 position) {
  const Block_Pool<WORD_BLOCK> pool{CURPACK.wblk_story, CURPACK.wblk_pos, CURPACK.wblk_next,
                                    CURPACK.cur_hdr->lgdbf};
  return Append_Occurrence(CURPACK.word_refs[head], CURPACK.word_last[head], pool, position);
}

Word_Block Block_Of(std::span<const u16> offsets, std::span<const char> text, u16 words) {
  return {offsets.first(words + 1), {text.data(), text.size()}};
}

Tree::Place Seek_Local_Word(std::string_view word) {
  const u16 count = CURPACK.cur_hdr->lwrd;
  const Word_Block words = Block_Of(CURPACK.lgdict_offs, CURPACK.lgdict_text, count);
  return Pack_Tree(CURPACK.lword_links, count).Seek([&](u16 slot) {
    return Compare_Len_First(word, words[slot]);
  });
}

}  // namespace

int Add_Core_Word_Ref(u16 code, u16 position) {
  PACK_HDR& hdr = *CURPACK.cur_hdr;
  if (hdr.cwrd == 0) Clear_Core_Tables();

  WORD_REF& head = CURPACK.core_refs[code];
  if (!head.In_Use()) {
    head = NEW_HEAD;
    ++hdr.cwrd;
  }
  const u16 blocks_before = hdr.cdbuf;
  const Block_Pool<CORE_BLOCK> pool{CURPACK.cblk_story, CURPACK.cblk_pos, CURPACK.cblk_next,
                                    hdr.cdbuf};
  const int rc = Append_Occurrence(head, CURPACK.core_last[code], pool, position);
  if (hdr.cdbuf != blocks_before && code >= CORE_WORDS) ++hdr.stptb;
  return rc;
}

int Add_Word_Occurrence(std::string_view word, u16 position, std::string_view written,
                        Known_Head* known) {
  if (CURPACK.cur_hdr->wrefs == 0) Clear_Word_Tables();

  const u16 head = Head_Of(word, written);
  if (head == NONE) return DB_PACK_FULL;
  if (known != nullptr) *known = {Generation, head};
  return Append_To_Head(head, position);
}

std::optional<int> Repeat_Word_Occurrence(Known_Head known, u16 position) {
  if (CURPACK.cur_hdr->wrefs == 0 || known.generation != Generation) return std::nullopt;
  return Append_To_Head(known.head, position);
}

int Add_Local_Word(std::string_view word, std::string_view written) {
  PACK_HDR& hdr = *CURPACK.cur_hdr;
  if (hdr.lwrd == 0) {
    std::ranges::fill(CURPACK.lgdict_offs, 0);
    std::ranges::fill(CURPACK.lword_links, TREE_LINK{});
    hdr.lbyte = 0;
  }
  const Tree::Place place = Seek_Local_Word(word);
  if (place.found) return *place.found;

  // The word will need a head as well.
  if (hdr.lwrd >= MAX_LOCAL_WORDS || hdr.lbyte + word.size() >= LOCAL_TEXT_SIZE ||
      hdr.wrefs >= MAX_WORD_REFS) {
    return DB_PACK_FULL;
  }
  const u16 slot = hdr.lwrd;
  std::ranges::copy(word, CURPACK.lgdict_text.begin() + hdr.lbyte);
  hdr.lbyte += word.size();
  CURPACK.lgdict_offs[slot + 1] = hdr.lbyte;
  CURPACK.lword_heads[slot] = NONE;
  CURPACK.lword_links[slot] = {};
  place.Attach(slot);
  ++hdr.lwrd;

  if (Word_Dump_On && Verbose_On) Print("%.*s\n", static_cast<int>(written.size()), written.data());
  Dump_Word(Lwords_File, written);
  return slot;
}

std::optional<u16> Search_Gwdict(std::string_view word) {
  return Gword_Tree().Find([word](u16 slot) { return Compare_Len_First(word, Gword_Text(slot)); });
}

std::optional<u16> Find_Local_Word_Cur(std::string_view word) {
  return Seek_Local_Word(word).found;
}

std::optional<u16> Find_Local_Word_In_Pack(std::string_view word, u16 pack) {
  const Local_Dict* dict = Pack_Lgdict[pack].get();
  const u16 count = Pack_Hdrs[pack].lwrd;
  if (dict == nullptr || dict->offsets.size() <= count) return std::nullopt;
  return Find_Word_In_Block_Len(word, Block_Of(dict->offsets, dict->text, count));
}

}  // namespace karvelon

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

// Takes the occurrences in `story` off the end of a head in use, and gives how many are left. The
// blocks that it began for them are the caller's to free; the rest of the last block is left blank.
template <class Block>
u16 Drop_Story(WORD_REF& head, u16& last_block, Block_Pool<Block> pool, u16 story) {
  const auto entry_of = [](u16 occurrence) { return (occurrence - 1U) % std::tuple_size_v<Block>; };
  const u16 newest =
      head.count == 1 ? head.story : pool.stories[last_block][entry_of(head.count - 1)];
  if (newest != story) return head.count;
  if (head.story == story) {
    last_block = NONE;
    return 0;
  }

  // The occurrences after the first fill the blocks along the chain, and `block` holds `kept`.
  u16 kept = 1;
  u16 block = head.block;
  u16 previous = NONE;
  while (pool.stories[block][entry_of(kept)] != story) {
    if (entry_of(++kept) == 0) previous = std::exchange(block, pool.next[block]);
  }
  if (const size_t entry = entry_of(kept); entry != 0) {
    std::fill(pool.stories[block].begin() + entry, pool.stories[block].end(), 0);
    std::fill(pool.positions[block].begin() + entry, pool.positions[block].end(), 0);
    previous = block;
  }
  head.count = kept;
  if (kept == 1) head.block = NONE;
  last_block = previous;
  if (previous != NONE) pool.next[previous] = NONE;
  return kept;
}

// Blocks from `first` on go back to the pool, blank.
template <class Block>
void Free_Blocks(Block_Pool<Block> pool, u16 first) {
  for (u16 block = first; block < pool.in_use; ++block) {
    pool.stories[block] = {};
    pool.positions[block] = {};
    pool.next[block] = NONE;
  }
  pool.in_use = first;
}

Block_Pool<CORE_BLOCK> Core_Pool() {
  return {CURPACK.cblk_story, CURPACK.cblk_pos, CURPACK.cblk_next, CURPACK.cur_hdr->cdbuf};
}

Block_Pool<WORD_BLOCK> Word_Pool() {
  return {CURPACK.wblk_story, CURPACK.wblk_pos, CURPACK.wblk_next, CURPACK.cur_hdr->lgdbf};
}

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
  return Append_Occurrence(CURPACK.word_refs[head], CURPACK.word_last[head], Word_Pool(), position);
}

Word_Block Block_Of(std::span<const u16> offsets, std::span<const char> text, u16 words) {
  return {offsets.first(words + 1), {text.data(), text.size()}};
}

Word_Block Local_Words() {
  return Block_Of(CURPACK.lgdict_offs, CURPACK.lgdict_text, CURPACK.cur_hdr->lwrd);
}

void Forget_Core_Words(const Word_Marks& before, u16 story) {
  PACK_HDR& hdr = *CURPACK.cur_hdr;
  if (hdr.cwrd == 0) return;  // the tables may be an earlier pack's
  for (u16 code = 0; code < CORE_CODES; ++code) {
    WORD_REF& head = CURPACK.core_refs[code];
    if (head.In_Use() && Drop_Story(head, CURPACK.core_last[code], Core_Pool(), story) == 0) {
      head = UNUSED_WORD_REF;
    }
  }
  Free_Blocks(Core_Pool(), before.cdbuf);
  hdr.cwrd = before.cwrd;
  hdr.stptb = before.stptb;
}

// A word that the story brought leaves the local dictionary; one that it gave a head loses it.
void Forget_Other_Words(const Word_Marks& before, u16 story) {
  PACK_HDR& hdr = *CURPACK.cur_hdr;
  if (hdr.wrefs == 0) return;
  for (u16 head = 0; head < before.wrefs; ++head) {
    std::ignore = Drop_Story(CURPACK.word_refs[head], CURPACK.word_last[head], Word_Pool(), story);
  }
  std::fill(CURPACK.word_last.begin() + before.wrefs, CURPACK.word_last.begin() + hdr.wrefs, NONE);
  Free_Blocks(Word_Pool(), before.lgdbf);

  const Word_Block words = Local_Words();
  const auto order = [&](u16 node, u16 other) {
    return Compare_Len_First(words[node], words[other]);
  };
  Unhang_Newest_Nodes(CURPACK.lword_links, hdr.lwrd, before.lwrd, order,
                      [](u16 slot, std::optional<u16>) {
                        CURPACK.lgdict_offs[slot + 1] = 0;
                        CURPACK.lword_heads[slot] = NONE;
                      });
  std::fill(CURPACK.lgdict_text.begin() + before.lbyte, CURPACK.lgdict_text.begin() + hdr.lbyte, 0);
  hdr.lbyte = before.lbyte;
  for (auto* heads : {&CURPACK.gword_heads, &CURPACK.lword_heads}) {
    std::ranges::replace_if(
        *heads, [&](u16 head) { return head != NONE && head >= before.wrefs; }, NONE);
  }
  hdr.wrefs = before.wrefs;
  hdr.gwrd = before.gwrd;
}

Tree::Place Seek_Local_Word(std::string_view word) {
  const Word_Block words = Local_Words();
  return Pack_Tree(CURPACK.lword_links, CURPACK.cur_hdr->lwrd).Seek([&](u16 slot) {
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
  const int rc = Append_Occurrence(head, CURPACK.core_last[code], Core_Pool(), position);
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

Word_Marks Count_Words() {
  const PACK_HDR& hdr = *CURPACK.cur_hdr;
  return {.cwrd = hdr.cwrd,
          .cdbuf = hdr.cdbuf,
          .stptb = hdr.stptb,
          .wrefs = hdr.wrefs,
          .gwrd = hdr.gwrd,
          .lgdbf = hdr.lgdbf,
          .lwrd = hdr.lwrd,
          .lbyte = hdr.lbyte};
}

void Forget_Words(const Word_Marks& before) {
  const u16 story = CURPACK.cur_hdr->stor;
  Forget_Core_Words(before, story);
  Forget_Other_Words(before, story);
  ++Generation;  // the heads that words remember may be gone, or another word's next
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

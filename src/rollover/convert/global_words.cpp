#include "rollover/convert/global_words.h"

#include <limits>
#include <utility>

#include "ingest/words/word_index.h"
#include "platform/host/ascii.h"
#include "platform/host/clock.h"
#include "platform/host/console.h"
#include "platform/log.h"
#include "rollover/convert/glob_entries.h"
#include "storage/files/config.h"
#include "storage/tables/glob_dict.h"

namespace karvelon {
namespace {

// A word is frequent when it occurs once for every so many stories begun; a number, twice.
constexpr int STORIES_PER_OCCURRENCE = 2000;

Pack_Sets Gword_Sets() { return {GDICT.gword_npacks, GDICT.gword_packs}; }

// How far the sections are filled. A word never spans two of them.
struct Text_End {
  u8 sections = 1;
  u16 bytes = 0;

  // Moves past a word and gives its place, if there is room for it.
  std::optional<GWORD_TEXT_REF> Take(size_t length) {
    const size_t size = db_ghdr.gsect_size;
    if (length > size || length > std::numeric_limits<u8>::max()) return std::nullopt;
    if (bytes + length > size) {
      if (sections >= GWORD_SECTIONS) return std::nullopt;
      ++sections;
      bytes = 0;
    }
    return GWORD_TEXT_REF{static_cast<u8>(length), static_cast<u8>(sections - 1),
                          std::exchange(bytes, bytes + length)};
  }
};

Text_End Stored_Text_End() {
  if (db_ghdr.ngword == 0 || db_ghdr.ngsect == 0) return {};
  return {db_ghdr.ngsect, db_ghdr.ngwbyte};
}

void Store_Text_End(Text_End end) {
  db_ghdr.ngsect = end.sections;
  db_ghdr.ngwbyte = end.bytes;
}

void Store_Tree(const Tree& tree) {
  db_ghdr.ngword = tree.count;
  db_ghdr.groot = tree.root;
}

void Store_Text(u16 slot, GWORD_TEXT_REF place, std::string_view word) {
  GDICT.gword_text[slot] = place;
  std::ranges::copy(word, GDICT.gword_sects[place.section].begin() + place.offset);
}

// Lays the words out in slot order. That can waste more at the sections' ends than the present
// order does; if they no longer fit, they stay as they are.
void Pack_Text() {
  const std::vector<u16> slots = Live_Slots(Gword_Sets());
  std::vector<GWORD_TEXT_REF> places;
  std::string words;
  Text_End end;
  for (const u16 slot : slots) {
    const std::string_view word = Gword_Text(slot);
    const auto place = end.Take(word.size());
    if (!place) return;
    places.push_back(*place);
    words += word;
  }

  std::string_view rest = words;
  for (size_t i = 0; i < slots.size(); ++i) {
    Store_Text(slots[i], places[i], rest.substr(0, places[i].length));
    rest.remove_prefix(places[i].length);
  }
  Store_Text_End(end);
}

int Rebuild_Gwdict() {
  const u32 start = Get_Ms_Count();
  Tree tree = Gword_Tree();
  const auto compare = [](u16 a, u16 b) { return Compare_Len_First(Gword_Text(a), Gword_Text(b)); };
  if (const int rc = Rebuild_Tree(tree, Gword_Sets(), compare)) return rc;
  Store_Tree(tree);
  Pack_Text();
  Print("Rebuild_Gwdict (%u sec)!\n", Seconds_Since(start));
  return DB_OK;
}

// `slot` is as for Insert_Slot.
int Insert_Gwdict(std::string_view word, u16& slot) {
  Text_End end = Stored_Text_End();
  const auto place = end.Take(word.size());
  if (!place) return DB_PACK_FULL;

  Tree tree = Gword_Tree();
  const auto compare = [&](u16 node) { return Compare_Len_First(word, Gword_Text(node)); };
  if (const int rc = Insert_Slot(tree, Gword_Sets(), slot, compare)) {
    if (rc != DB_DUPLICATE_KEY) return rc;
    Log_Error(Format("Insert_Gwdict() failed at gword[%u]!", slot));
    return DB_INCONSISTENT;
  }
  Store_Tree(tree);
  Store_Text(slot, *place, word);
  Store_Text_End(end);
  return DB_OK;
}

bool Is_In_Another_Pack(std::string_view word) {
  for (u16 back = 1; back < npacks; ++back) {
    if (Find_Local_Word_In_Pack(word, Pack_Before(CURPACK.cur_packid, back))) return true;
  }
  return false;
}

bool Deserves_Global_Slot(std::string_view word, u16 occurrences) {
  const int frequent =
      (CURPACK.cur_hdr->stor + STORIES_PER_OCCURRENCE - 1) / STORIES_PER_OCCURRENCE;
  if (!word.empty() && Is_Digit(word.front())) return occurrences >= 2 * frequent;
  return occurrences >= frequent || Is_In_Another_Pack(word);
}

}  // namespace

int Delete_Gwdict() {
  if (db_ghdr.ngword == 0) return DB_OK;
  const Pack_Sets sets = Gword_Sets();
  Drop_Pack_Refs(CURPACK.cur_packid, sets);
  if (CURPACK.cur_hdr->gwrd != 0) {
    for (u16 word = 0; word < db_ghdr.max_gwords; ++word) {
      if (CURPACK.gword_heads[word] != NONE) sets.Add_Cur_Pack(word);
    }
  }
  return Rebuild_Gwdict();
}

int Add_Gwdict(const Word_Block& local_words, Local_Word_Set& moved) {
  u16 slot = 0;
  for (size_t i = 0; i < local_words.size(); ++i) {
    const u16 head = CURPACK.lword_heads[i];
    if (head >= CURPACK.cur_hdr->wrefs) continue;  // refused when the remaining words are sorted
    if (!Deserves_Global_Slot(local_words[i], CURPACK.word_refs[head].count)) continue;
    if (const int rc = Insert_Gwdict(local_words[i], slot)) return rc == DB_PACK_FULL ? DB_OK : rc;
    CURPACK.gword_heads[slot] = head;
    Bms_Set(moved, i);
  }
  return DB_OK;
}

}  // namespace karvelon

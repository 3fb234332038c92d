/*
 * Turns word codes and texts into the records from which occurrences are read. The current pack is
 * answered from tables in memory. For a closed pack the wanted heads are first located, then
 * fetched in a single stretch and handed out by number. A text is tried as a global word first and
 * as a local one after that, and both kinds have their heads in the same index. A word that the
 * pack lacks keeps an empty record and is no error, whereas a failed read or allocation gives a
 * status.
 */
#include "search/evaluate/words/word_lookup.h"

#include <algorithm>
#include <cassert>

#include "format/records/query.h"
#include "ingest/words/word_index.h"
#include "search/evaluate/read_room.h"
#include "storage/files/transfer.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

using Key = std::optional<u16>;

constexpr auto EVERY_KEY = [](u16 /*key*/) { return true; };

// From the lowest key given to the highest, of those that count.
template <class Counts = decltype(EVERY_KEY)>
Stretch Span_Of(std::span<const Key> keys, Counts counts = EVERY_KEY) {
  // If no key counts, lowest stays above highest and the stretch is empty. Keys 7, 3 and 12 give a
  // stretch of 10 that starts at 3.
  u16 lowest = NONE;
  u16 highest = 0;
  for (const Key& key : keys) {
    if (!key || !counts(*key)) continue;
    lowest = std::min(lowest, *key);
    highest = std::max(highest, *key);
  }
  return lowest <= highest ? Stretch{lowest, size_t{highest} - lowest + 1} : Stretch{};
}

// The heads of a stretch of an index, by their numbers.
class Stretch_Of_Heads {
 public:
  // An empty stretch allocates and reads nothing, and then no head may be asked for.
  [[nodiscard]] int Read(u16 pack, Word_Index index, Stretch stretch) {
    first_ = stretch.first;
    if (stretch.count == 0) return DB_OK;
    if (const int rc = room_.Allocate(stretch.count)) return rc;
    return Read_Heads(pack, index, first_, room_.Entries());
  }
  // The number is the one in the index and must lie in the stretch that was read: after reading
  // from 40, head 43 is entry 3.
  const WORD_REF& operator[](size_t number) const { return room_.Entries()[number - first_]; }

 private:
  size_t first_ = 0;
  Read_Room<WORD_REF> room_;
};

// Each global word's place in a closed pack's list, which is also the number of its head; nothing
// where it is not listed. One read brings the part of the list that can hold them all.
int Find_In_Gword_List(u16 pack, std::span<const Key> words, std::span<Key> places) {
  // Places of words that are not found are left as they were, so the caller must pass them in
  // empty.
  const Stretch wanted = Span_Of(words);
  if (wanted.count == 0) return DB_OK;
  const u16 highest = wanted.first + wanted.count - 1;
  const auto [first, count] =
      Sparse_Gword[pack].Stretch_For(wanted.first, highest, Pack_Hdrs[pack].gwrd);
  if (count == 0) return DB_OK;

  // This check comes before the allocation, so an impossible length from the sparse table cannot
  // ask for a huge buffer.
  if (count > MAX_WORD_REFS) return DB_READ_FAILED;
  Read_Room<u16> room;
  if (const int rc = room.Allocate(count)) return rc;
  const std::span list = room.Entries();
  if (const int rc = Read_Region(Gword_List_Area(pack).Items<u16>(first, count), Bytes_Of(list))) {
    return rc;
  }
  for (size_t i = 0; i < words.size(); ++i) {
    if (!words[i]) continue;
    // The binary search relies on the list being in ascending order. In a stretch read from entry
    // 100, a match at index 7 is place 107.
    const auto entry = std::ranges::lower_bound(list, *words[i]);
    if (entry != list.end() && *entry == *words[i]) places[i] = first + (entry - list.begin());
  }
  return DB_OK;
}

// Each word's head in a closed pack, or nothing where the pack lacks the word.
int Find_Literal_Heads(u16 pack, std::span<const Text_Key> texts, std::span<Key> heads) {
  std::array<Key, MAX_TERMS> globals;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i]) globals[i] = Search_Gwdict(*texts[i]);
  }
  if (const int rc = Find_In_Gword_List(pack, std::span(globals).first(texts.size()), heads)) {
    return rc;
  }
  // Heads of local words follow those of the listed global ones: with 300 listed, local word 5 has
  // head 305.
  const u16 listed = Pack_Hdrs[pack].gwrd;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!texts[i] || heads[i]) continue;
    // A word that became global after the pack was closed is still one of its local words.
    const auto local = Find_Local_Word_In_Pack(*texts[i], pack);
    if (!local) continue;
    // The sum is an int here, so it is checked before it is narrowed to the u16 of a key.
    if (listed + *local >= MAX_WORD_REFS) return DB_READ_FAILED;
    heads[i] = listed + *local;
  }
  return DB_OK;
}

int Literal_Word_Records_In_Pack(u16 pack, std::span<const Text_Key> texts,
                                 std::span<Pack_Word> words) {
  // The caller has already filled the records with empty ones, so leaving early means that no word
  // is present.
  if (Pack_Hdrs[pack].wrefs == 0) return DB_OK;
  std::array<Key, MAX_TERMS> buffer;
  const std::span heads = std::span(buffer).first(texts.size());
  if (const int rc = Find_Literal_Heads(pack, texts, heads)) return rc;

  Stretch_Of_Heads records;
  if (const int rc = records.Read(pack, Word_Index::Other, Span_Of(heads))) return rc;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (heads[i]) words[i] = {pack, Word_Index::Other, records[*heads[i]]};
  }
  return DB_OK;
}

}  // namespace

bool Core_Word_In_Pack(u16 code, u16 pack) {
  if (code >= CORE_WORDS) return true;
  if (pack != CURPACK.cur_packid) return Bms_Test(GDICT.core_packs[code], pack);
  // With cwrd at zero the pack has no core words, whatever core_refs holds.
  return CURPACK.cur_hdr->cwrd != 0 && CURPACK.core_refs[code].In_Use();
}

std::optional<u16> Find_Global_Word_In_Pack(std::string_view text, u16 pack) {
  const auto word = Search_Gwdict(text);
  if (!word) return std::nullopt;
  // In the current pack the table gives the number of the word's head, and one that is not below
  // wrefs means that the word is not used there. The result is still the dictionary's number, not
  // the head's.
  const bool used = pack == CURPACK.cur_packid ? CURPACK.gword_heads[*word] < CURPACK.cur_hdr->wrefs
                                               : Bms_Test(GDICT.gword_packs[*word], pack);
  return used ? word : std::nullopt;
}

std::optional<u16> Find_Local_Word(std::string_view text, u16 pack) {
  return pack == CURPACK.cur_packid ? Find_Local_Word_Cur(text)
                                    : Find_Local_Word_In_Pack(text, pack);
}

int Core_Word_Records(u16 pack, std::span<const std::optional<u16>> codes,
                      std::span<Pack_Word> words) {
  assert(codes.size() == words.size() && codes.size() <= MAX_TERMS);
  std::ranges::fill(words, Pack_Word{});
  if (Pack_Hdrs[pack].cwrd == 0) return DB_OK;
  // A closed pack keeps the heads of the function words in memory.
  const bool closed = pack != CURPACK.cur_packid;
  // Leaving the function words out also keeps the stretch short. For codes 20, 35 and a function
  // word in a closed pack, the 16 heads from 20 to 35 are read and the third comes from
  // Cdict_Tails.
  const auto is_read = [=](u16 code) { return !closed || code < CORE_WORDS; };

  Stretch_Of_Heads records;
  if (const int rc = records.Read(pack, Word_Index::Core, Span_Of(codes, is_read))) return rc;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (!codes[i]) continue;
    const u16 code = *codes[i];
    words[i] = {pack, Word_Index::Core,
                is_read(code) ? records[code] : Cdict_Tails[pack][code - CORE_WORDS]};
  }
  return DB_OK;
}

int Literal_Word_Records(u16 pack, std::span<const Text_Key> texts, std::span<Pack_Word> words) {
  assert(texts.size() == words.size() && texts.size() <= MAX_TERMS);
  std::ranges::fill(words, Pack_Word{});
  if (pack != CURPACK.cur_packid) return Literal_Word_Records_In_Pack(pack, texts, words);
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i]) words[i] = Literal_Word_Record_Cur(*texts[i]);
  }
  return DB_OK;
}

// A word that the pack lacks still gives a record, with no occurrences, so callers can tell
// absence from failure.
std::optional<Pack_Word> Core_Word_Record(u16 code, u16 pack) {
  const std::array<std::optional<u16>, 1> codes{code};
  Pack_Word word;
  if (Core_Word_Records(pack, codes, {&word, 1}) != DB_OK) return std::nullopt;
  return word;
}

// The local words are searched only for a text that the global dictionary does not have.
Pack_Word Literal_Word_Record_Cur(std::string_view text) {
  u16 head = NONE;
  if (const auto global = Search_Gwdict(text)) {
    head = CURPACK.gword_heads[*global];
  } else if (const auto local = Find_Local_Word_Cur(text)) {
    head = CURPACK.lword_heads[*local];
  }
  // Catches both a text found nowhere, which leaves NONE, and a global word without a head in this
  // pack.
  if (head >= CURPACK.cur_hdr->wrefs) return {};
  return {CURPACK.cur_packid, Word_Index::Other, CURPACK.word_refs[head]};
}

}  // namespace karvelon

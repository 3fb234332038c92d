#include "search/evaluate/words/word_lookup.h"

#include "ingest/words/word_index.h"
#include "storage/files/transfer.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

std::optional<Pack_Word> Read_Word(u16 pack, Word_Index index, size_t head) {
  Pack_Word word{pack, index};
  if (Read_Heads(pack, index, head, {&word.head, 1}) != DB_OK) return std::nullopt;
  return word;
}

// A global word's place in a closed pack's list, which is also the number of its head; NONE when it
// is not listed, and nothing when the read fails.
std::optional<u16> Find_In_Gword_List(u16 word, u16 pack) {
  // A word is listed once, so it can be in no more than the steps before and behind one sample.
  std::array<u16, size_t{2} * SPARSE_STEP> buffer;
  const auto [first, count] = Sparse_Gword[pack].Stretch_For(word, word, Pack_Hdrs[pack].gwrd);
  if (count == 0) return NONE;
  if (count > buffer.size()) return std::nullopt;

  const std::span list = std::span(buffer).first(count);
  if (Read_Region(Gword_List_Area(pack).Items<u16>(first, count), Bytes_Of(list)) != DB_OK) {
    return std::nullopt;
  }
  const auto entry = std::ranges::find(list, word);
  return entry == list.end() ? NONE : first + (entry - list.begin());
}

std::optional<Pack_Word> Literal_Word_Record_In_Pack(std::string_view text, u16 pack) {
  const PACK_HDR& hdr = Pack_Hdrs[pack];
  if (hdr.wrefs == 0) return Pack_Word{};
  if (const auto global = Search_Gwdict(text)) {
    const auto place = Find_In_Gword_List(*global, pack);
    if (!place) return std::nullopt;
    if (*place != NONE) return Read_Word(pack, Word_Index::Other, *place);
  }
  // A word that became global after the pack was closed is still one of its local words.
  const auto local = Find_Local_Word_In_Pack(text, pack);
  if (!local) return Pack_Word{};
  if (hdr.gwrd + *local >= MAX_WORD_REFS) return std::nullopt;
  return Read_Word(pack, Word_Index::Other, hdr.gwrd + *local);
}

}  // namespace

bool Core_Word_In_Pack(u16 code, u16 pack) {
  if (code >= CORE_WORDS) return true;
  if (pack != CURPACK.cur_packid) return Bms_Test(GDICT.core_packs[code], pack);
  return CURPACK.cur_hdr->cwrd != 0 && CURPACK.core_refs[code].In_Use();
}

std::optional<u16> Find_Global_Word_In_Pack(std::string_view text, u16 pack) {
  const auto word = Search_Gwdict(text);
  if (!word) return std::nullopt;
  const bool used = pack == CURPACK.cur_packid ? CURPACK.gword_heads[*word] < CURPACK.cur_hdr->wrefs
                                               : Bms_Test(GDICT.gword_packs[*word], pack);
  return used ? word : std::nullopt;
}

std::optional<u16> Find_Local_Word(std::string_view text, u16 pack) {
  return pack == CURPACK.cur_packid ? Find_Local_Word_Cur(text)
                                    : Find_Local_Word_In_Pack(text, pack);
}

std::optional<Pack_Word> Core_Word_Record(u16 code, u16 pack) {
  if (Pack_Hdrs[pack].cwrd == 0) return Pack_Word{};
  if (code >= CORE_WORDS && pack != CURPACK.cur_packid) {
    return Pack_Word{pack, Word_Index::Core, Cdict_Tails[pack][code - CORE_WORDS]};
  }
  return Read_Word(pack, Word_Index::Core, code);
}

std::optional<Pack_Word> Literal_Word_Record(std::string_view text, u16 pack) {
  return pack == CURPACK.cur_packid ? Literal_Word_Record_Cur(text)
                                    : Literal_Word_Record_In_Pack(text, pack);
}

Pack_Word Literal_Word_Record_Cur(std::string_view text) {
  u16 head = NONE;
  if (const auto global = Search_Gwdict(text)) {
    head = CURPACK.gword_heads[*global];
  } else if (const auto local = Find_Local_Word_Cur(text)) {
    head = CURPACK.lword_heads[*local];
  }
  if (head >= CURPACK.cur_hdr->wrefs) return {};
  return {CURPACK.cur_packid, Word_Index::Other, CURPACK.word_refs[head]};
}

}  // namespace karvelon

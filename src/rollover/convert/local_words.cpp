/*
 * Closes a pack's word tables in two stages that meet in shared buffers. Convert_Local lets the
 * global dictionary take over words, then builds one list of heads, the global words' in front and
 * the local ones' behind, and from it fills Word_Rec_Buf and Word_Order; Gword_List_Buf and the
 * pack's Local_Dict are filled along the way. Save_Lgdict writes these results for a closing pack,
 * and the working tables of CURPACK for the other kinds of save. So a closing save needs a
 * conversion that has succeeded, with nothing refilling the buffers in between.
 */
#include "rollover/convert/local_words.h"

#include <algorithm>

#include "platform/host/clock.h"
#include "platform/host/console.h"
#include "platform/log.h"
#include "rollover/convert/block_order.h"
#include "rollover/convert/global_words.h"
#include "rollover/convert/job_lock.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/local_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

Block_Order Word_Order;  // from the conversion to its save job

// `text` only refers to characters that are kept elsewhere, so they must stay in place until
// Sort_Local_Words has copied them.
struct Local_Word {
  std::string_view text;
  u16 head;
};

bool Cmp_Local_Word(const Local_Word& a, const Local_Word& b) {
  return Compare_Len_First(a.text, b.text) < 0;
}

int Inconsistent(const std::string& what) {
  Log_Error("Convert_Local() failed, " + what + "!");
  return DB_INCONSISTENT;
}

// Offers the local words to the global dictionary, and lists those that it leaves.
int Convert_Lword(std::vector<Local_Word>& staying) {
  const u32 start = Get_Ms_Count();
  // Word i runs from offset i to offset i + 1, so 3 words need 4 offsets.
  const Word_Block words{std::span(CURPACK.lgdict_offs).first(CURPACK.cur_hdr->lwrd + 1),
                         {CURPACK.lgdict_text.data(), LOCAL_TEXT_SIZE}};
  Local_Word_Set moved{};
  if (const int rc = Add_Gwdict(words, moved)) return rc;
  Print("Add_Gwdict (%u sec)!\n", Seconds_Since(start));

  for (size_t i = 0; i < words.size(); ++i) {
    // One index serves `moved`, the words and lword_heads. The head of a word that has moved is in
    // gword_heads by now, where List_Global_Words finds it.
    if (!Bms_Test(moved, i)) staying.push_back({words[i], CURPACK.lword_heads[i]});
  }
  Print("Convert_Lword(nl=%zu/%zu) [%u sec]!\n", staying.size(), words.size(),
        Seconds_Since(start));
  return DB_OK;
}

// This and the next append their words' heads to `heads`, in the closed pack's order.
int List_Global_Words(const PACK_HDR& hdr, std::vector<u16>& heads) {
  if (hdr.gwrd == 0) return DB_OK;
  for (u16 word = 0; word < db_ghdr.max_gwords; ++word) {
    // An entry counts as a head only below wrefs. The others, such as the NONE that a new pack
    // starts with, belong to words that the pack does not use.
    if (CURPACK.gword_heads[word] >= hdr.wrefs) continue;
    // The buffer takes no more than gwrd numbers, but `heads` goes on growing so that the check
    // below sees the surplus: with gwrd 5 and 7 heads found, 5 numbers are stored and the log says
    // ndrefs=7,5.
    if (heads.size() < hdr.gwrd) Gword_List_Buf[heads.size()] = word;
    heads.push_back(CURPACK.gword_heads[word]);
  }
  if (heads.size() == hdr.gwrd) return DB_OK;
  return Inconsistent(Format("ndrefs=%zu,%u", heads.size(), hdr.gwrd));
}

int Sort_Local_Words(PACK_HDR& hdr, std::span<Local_Word> words, std::vector<u16>& heads) {
  for (size_t i = 0; i < words.size(); ++i) {
    // All the heads are checked before the dictionary is touched. Order_Heads_And_Blocks uses them
    // as indexes into word_refs without a check of its own.
    if (words[i].head >= hdr.wrefs) return Inconsistent(Format("lwref[%zu] invalid", i));
  }
  std::ranges::sort(words, Cmp_Local_Word);

  Local_Dict& dict = *Pack_Lgdict[CURPACK.cur_packid];
  dict.offsets[0] = hdr.lbyte = 0;
  // lbyte is the running end of the text: "ab" and "cde" give the offsets 0, 2, 5 and leave lbyte
  // at 5.
  for (size_t i = 0; i < words.size(); ++i) {
    std::ranges::copy(words[i].text, dict.text.begin() + hdr.lbyte);
    hdr.lbyte += words[i].text.size();
    dict.offsets[i + 1] = hdr.lbyte;
    heads.push_back(words[i].head);
  }
  return DB_OK;
}

int Order_Heads_And_Blocks(const PACK_HDR& hdr, std::span<const u16> heads) {
  Word_Order.Reset(std::span(CURPACK.wblk_next).first(hdr.lgdbf));
  for (size_t i = 0; i < heads.size(); ++i) {
    // Append gets the copy in Word_Rec_Buf, so the heads in word_refs stay as they were.
    Word_Rec_Buf[i] = CURPACK.word_refs[heads[i]];
    Word_Order.Append(Word_Rec_Buf[i]);
  }
  if (Word_Order.Is_Complete() && heads.size() == hdr.wrefs) return DB_OK;
  return Inconsistent(Format("ndbufs=%u,%u, ndrefs=%zu,%u", Word_Order.Count(), hdr.lgdbf,
                             heads.size(), hdr.wrefs));
}

// `offsets` has one entry more than there are words and must not be empty, since the count would
// wrap to 65535. That count also places both areas.
int Write_Local_Dict(std::span<const u16> offsets, std::span<const char> text, Copy copy) {
  const u16 pack = CURPACK.cur_packid;
  const u16 words = offsets.size() - 1;
  if (const int rc = Write_Region(Local_Offsets_Area(pack, words), Bytes_Of(offsets), copy)) {
    return rc;
  }
  return Write_Region(Local_Text_Area(pack, words), Bytes_Of(text), copy);
}

// Both block tables go through the same Word_Order, so that a block number in a head leads to its
// stories and its positions alike.
int Write_Postings(std::span<const WORD_REF> refs, Copy copy, Save_Kind kind) {
  const auto [heads, stories, positions] = Word_Postings(CURPACK.cur_packid);
  const u16 blocks = CURPACK.cur_hdr->lgdbf;
  if (const int rc = Write_Region(heads, Bytes_Of(refs, CURPACK.cur_hdr->wrefs), copy)) return rc;
  const auto story_blocks = std::span(CURPACK.wblk_story).first(blocks);
  if (const int rc = Word_Order.Write(stories, story_blocks, copy, kind)) return rc;
  return Word_Order.Write(positions, std::span(CURPACK.wblk_pos).first(blocks), copy, kind);
}

// The offsets go out as a whole table, filled or not, so the word count that places the areas
// comes from the table's size and not from the growing lwrd.
int Write_Work_Lgdict(Save_Kind kind, Copy copy) {
  const auto text = std::span(CURPACK.lgdict_text).first(LOCAL_TEXT_SIZE);
  if (const int rc = Write_Local_Dict(CURPACK.lgdict_offs, text, copy)) return rc;
  return Write_Postings(CURPACK.word_refs, copy, kind);
}

int Write_Closed_Lgdict(Copy copy) {
  const Local_Dict& dict = *Pack_Lgdict[CURPACK.cur_packid];
  const auto offsets = std::span(dict.offsets).first(CURPACK.cur_hdr->lwrd + 1);
  const auto text = std::span(dict.text).first(CURPACK.cur_hdr->lbyte);
  if (const int rc = Write_Local_Dict(offsets, text, copy)) return rc;
  if (const int rc = Write_Postings(Word_Rec_Buf, copy, Save_Kind::Closing)) return rc;
  // The list goes out whole, but List_Global_Words has set only its first gwrd entries for this
  // pack.
  return Write_Region(Gword_List_Area(CURPACK.cur_packid), Bytes_Of(Gword_List_Buf), copy);
}

}  // namespace

int Convert_Local() {
  const u16 pack = CURPACK.cur_packid;
  PACK_HDR& hdr = *CURPACK.cur_hdr;
  Print("Convert Local Started!\n");
  // Sample comes last, so the count stays 0 when any step before it fails.
  Sparse_Gword[pack].count = 0;

  const u32 start = Get_Ms_Count();
  if (const int rc = Delete_Gwdict()) return rc;
  Print("Delete_Gwdict (%u sec)!\n", Seconds_Since(start));

  std::vector<Local_Word> local_words;
  if (const int rc = Convert_Lword(local_words)) return rc;
  // Convert_Lword needs the old lwrd to reach all the offsets, so the header takes the smaller
  // count only now.
  hdr.lwrd = local_words.size();
  // With 10 heads and 4 words staying, 6 are global. If 12 stayed for 10 heads, this would give 0
  // and not a negative number, and the sum would be refused by Order_Heads_And_Blocks at the
  // latest.
  hdr.gwrd = std::max(hdr.wrefs - hdr.lwrd, 0);
  Move_Work_Lgdict(pack);

  std::vector<u16> heads;
  if (const int rc = List_Global_Words(hdr, heads)) return rc;
  if (const int rc = Sort_Local_Words(hdr, local_words, heads)) return rc;
  if (const int rc = Order_Heads_And_Blocks(hdr, heads)) return rc;
  Sparse_Gword[pack].Sample(std::span(Gword_List_Buf).first(hdr.gwrd), std::identity{});
  return DB_OK;
}

int Save_Lgdict(Save_Kind kind) {
  const auto lock = Lock_For_Job(LGDICT_NP, kind);
  return In_Each_Copy(Copies_Of(Table_Group::Converted, kind), [kind](Copy copy) {
    return kind == Save_Kind::Closing ? Write_Closed_Lgdict(copy) : Write_Work_Lgdict(kind, copy);
  });
}

}  // namespace karvelon

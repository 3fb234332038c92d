#include "rollover/convert/core_words.h"

#include "platform/host/console.h"
#include "platform/log.h"
#include "rollover/convert/block_order.h"
#include "rollover/convert/glob_entries.h"
#include "rollover/convert/job_lock.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

Block_Order Core_Order;  // from the conversion to its save job

std::span<WORD_REF> Function_Word_Heads() {
  return std::span(CURPACK.core_refs).subspan(CORE_WORDS, FUNCTION_CODES);
}

void Update_Core_Refs() {
  const Pack_Sets sets{GDICT.core_npacks, GDICT.core_packs};
  Drop_Pack_Refs(CURPACK.cur_packid, sets);
  if (CURPACK.cur_hdr->cwrd == 0) return;
  for (u16 word = 0; word < CORE_WORDS; ++word) {
    if (CURPACK.core_refs[word].In_Use()) sets.Add_Cur_Pack(word);
  }
}

}  // namespace

int Convert_Core() {
  const PACK_HDR& hdr = *CURPACK.cur_hdr;
  Update_Core_Refs();
  Core_Order.Reset(std::span(CURPACK.cblk_next).first(hdr.cdbuf));
  if (hdr.cwrd != 0) {
    for (WORD_REF& head : CURPACK.core_refs) Core_Order.Append(head);
    std::ranges::copy(Function_Word_Heads(), Cdict_Tails[CURPACK.cur_packid].begin());
  }
  if (Core_Order.Is_Complete()) return DB_OK;
  Log_Error(Format("Convert_Core() failed, ndbufs=%u,%u!", Core_Order.Count(), hdr.cdbuf));
  return DB_INCONSISTENT;
}

int Save_Cdict(Save_Kind kind) {
  const auto lock = Lock_For_Job(CDICT_NP, kind);
  const Region tail = Cdict_Tail_Slot(CURPACK.cur_packid, npacks);
  const Posting_Areas areas = Core_Postings(CURPACK.cur_packid);
  const auto story_blocks = std::span(CURPACK.cblk_story).first(CURPACK.cur_hdr->cdbuf);
  const auto position_blocks = std::span(CURPACK.cblk_pos).first(CURPACK.cur_hdr->cdbuf);
  return In_Each_Copy(Copies_Of(Table_Group::Converted, kind), [&](Copy copy) {
    if (const int rc = Write_Region(tail, Bytes_Of(Function_Word_Heads()), copy)) return rc;
    if (const int rc = Write_Region(areas.heads, Bytes_Of(CURPACK.core_refs, CORE_WORDS), copy)) {
      return rc;
    }
    if (const int rc = Core_Order.Write(areas.stories, story_blocks, copy, kind)) return rc;
    return Core_Order.Write(areas.positions, position_blocks, copy, kind);
  });
}

}  // namespace karvelon

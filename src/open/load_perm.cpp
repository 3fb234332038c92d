/*
 * Fills the tables that stay in memory for all packs, step by step; the first failure ends the
 * load. Headers come before the steps that use them: their counters bound the sparse samples and
 * the local dictionaries, and their live bitmaps mask user 0's stories. The symbol, subject and
 * global-word lists pass through shared buffers, so each pack is sampled before the next
 * overwrites them.
 */
#include "open/load_perm.h"

#include "bitmaps/count_files.h"
#include "bitmaps/user_maps.h"
#include "format/word_block.h"
#include "open/recover_pack.h"
#include "storage/damage.h"
#include "storage/files/transfer.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/local_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

int Load_Table(Region region, auto&& table) {
  return Read_Region(region, Bytes_Of(table)) == DB_OK ? DB_OK : Fail(DB_READ_FAILED);
}

int Load_Stamps() { return Fread_Prfinfo() == DB_OK ? DB_OK : Fail(DB_READ_FAILED); }

int Load_Headers() {
  if (const int rc = Load_Table(All_Headers(npacks), Pack_Hdrs)) return rc;
  for (u16 pack = 0; pack < npacks; ++pack) {
    PACK_HDR& hdr = Pack_Hdrs[pack];
    // Has to see the header before its counters are cleared below, since it may keep a copy for
    // the recovery. It may also turn a closed pack's state to complete, so it goes ahead of the
    // test.
    Note_Pack_Header(pack, hdr);
    if (!hdr.Holds_Stories()) {
      // The pack is about to be reset. Until then its counters must not size anything.
      hdr.syms = hdr.subj = hdr.gwrd = hdr.lwrd = hdr.lbyte = 0;
    } else if (!Is_Within_Bounds(hdr)) {
      return Refuse_Damaged(HEADER_NP, Format("pack %u is damaged", pack), DB_READ_FAILED);
    }
  }
  return DB_OK;
}

int Load_Local_Syms() { return Load_Table(All_Local_Syms(npacks), Local_Sym_Tabs); }

int Load_Local_Dict(u16 pack) {
  if (const int rc = Alloc_Pack_Lgdict(pack)) return rc;
  auto& [offsets, text] = *Pack_Lgdict[pack];
  const u16 words = Pack_Hdrs[pack].lwrd;
  if (const int rc = Load_Table(Local_Offsets_Area(pack, words), offsets)) return rc;
  if (const int rc = Load_Table(Local_Text_Area(pack, words), text)) return rc;
  // A pack without local words has no block to check.
  if (words == 0 || Word_Block{offsets, Text_Of(Bytes_Of(text))}.Is_Sound()) return DB_OK;
  return Refuse_Damaged(LGDICT_NP, Format("the words of pack %u are damaged", pack),
                        DB_READ_FAILED);
}

int Load_Local_Dicts() {
  for (u16 pack = 0; pack < npacks; ++pack) {
    if (pack == CURPACK.cur_packid) continue;  // its words are in the Cur area
    if (const int rc = Load_Local_Dict(pack)) return rc;
  }
  return Alloc_Lgdict_Work();
}

int Load_Counts() {
  for (const auto& [kind, tables] : COUNT_FAMILIES) {
    if (const int rc = Load_Table(kind.Counts(npacks), tables.All())) return rc;
  }
  return DB_OK;
}

int Load_Cdict_Tails() { return Load_Table(All_Cdict_Tails(npacks), Cdict_Tails); }

}  // namespace

int Load_Perm_Mem() {
  for (const auto step :
       {Load_User_Feeds, Load_User_Profiles, Load_Stamps, Load_Headers, Build_Sparse_Idx,
        Load_Local_Syms, Load_Local_Dicts, Load_Counts, Load_Pack_Bitmaps, Load_Cdict_Tails}) {
    if (const int rc = step()) return rc;
  }
  return DB_OK;
}

// Samples just the entries that the header counts: with 40 symbols, the first 40 of the slot,
// whatever lies behind them. A pack whose counters Load_Headers cleared gives empty samples.
int Build_Sparse_Idx() {
  for (u16 pack = 0; pack < npacks; ++pack) {
    if (const int rc = Load_Table(Date_Idx_Slot(pack), Sym_Ref_Buf)) return rc;
    if (const int rc = Load_Table(Subj_Idx_Slot(pack), Subj_Ref_Buf)) return rc;
    if (const int rc = Load_Table(Gword_List_Area(pack), Gword_List_Buf)) return rc;
    const PACK_HDR& hdr = Pack_Hdrs[pack];
    Sparse_Sym[pack].Sample(std::span(Sym_Ref_Buf).first(hdr.syms), &SYM_REF::symbol);
    Sparse_Subj[pack].Sample(std::span(Subj_Ref_Buf).first(hdr.subj), &SUBJ_REF::code);
    Sparse_Gword[pack].Sample(std::span(Gword_List_Buf).first(hdr.gwrd), std::identity());
  }
  return DB_OK;
}

int Load_Pack_Bitmaps() {
  for (u16 pack = 0; pack < npacks; ++pack) {
    BMS_SUM& sum = User_Knt[0][pack];
    STORY_BMS& stories = User0_Bms[pack];
    // Cleared ahead of the test, so that a pack skipped for its zero count has an empty bitmap.
    stories = {};
    if (sum.count == 0) continue;
    if (const int rc = Load_Table(USER_SETS.Bitmap(pack, 0), stories)) return rc;
    // Drops stories that are no longer live and sums up afresh, so that User_Knt agrees with the
    // bitmap: a count of 5, of which 2 are dead, becomes 3.
    Bms_And(stories, Pack_Hdrs[pack].livebms);
    sum = Bms_Summary(stories);
  }
  return DB_OK;
}

}  // namespace karvelon

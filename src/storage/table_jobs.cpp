/*
 * Writes the current pack's tables to their places in the files, and reads the image back. Each
 * save job pairs a region with a view of the memory and leaves it to Copies_Of which databases get
 * it. Saving and reading the image share Image_Area and Image_Tables, so the two agree on the
 * layout.
 */
#include "storage/table_jobs.h"

#include "storage/files/word_dump.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

Region Image_Area() {
  // The size depends on max_gwords because gword_heads has an entry for each global word slot. The
  // ring's position lies in front and is not part of the image.
  const Region whole = Whole_Curperm(db_ghdr.max_gwords);
  return RING_POSITION_PLACE.Followed_By(whole.size - RING_POSITION_PLACE.size);
}

// These are views, not copies, and both directions go by their order: moving one makes an image
// saved earlier read back wrongly.
auto Image_Tables() {
  Cur_Area& cur = CURPACK;
  return std::array{Bytes_Of(cur.lsym_links),  Bytes_Of(cur.sym_links),   Bytes_Of(cur.subj_links),
                    Bytes_Of(cur.gword_heads), Bytes_Of(cur.lword_heads), Bytes_Of(cur.lword_links),
                    Bytes_Of(cur.wblk_next),   Bytes_Of(cur.cblk_next),   Bytes_Of(cur.core_last),
                    Bytes_Of(cur.word_last),   Bytes_Of(cur.date_slots)};
}

}  // namespace

int Save_Curperm_Arrays(Save_Kind kind) {
  if (const int rc =
          Write_Tables(Image_Area(), Image_Tables(), Copies_Of(Table_Group::Converted, kind))) {
    return rc;
  }
  Mark_Word_Dumps("----------------");
  return DB_OK;
}

int Read_Curperm_Arrays() {
  const int rc = Read_Tables(Image_Area(), Image_Tables());
  if (rc != DB_OK) db_errno = rc;
  return rc;
}

int Save_Story_Index(Save_Kind kind) {
  const u16 pack = CURPACK.cur_packid;
  const u16 stories = CURPACK.cur_hdr->stor;
  // With a ring of 128, 300 stories give 299 % 128 + 1 = 44 records from story 256 on, which lie
  // in slots 0 to 43; 256 stories give a full 128, not 0.
  const size_t unsaved = stories == 0 ? 0 : (stories - 1) % Hdr_Ring_Size + 1;
  const Region records = Records_Area(pack).Items<STORY_RECORD>(stories - unsaved, unsaved);
  // The table names the records, and follows them.
  return In_Each_Copy(Copies_Of(Table_Group::Stories, kind), [&](Copy copy) {
    const int records_rc =
        unsaved == 0 ? DB_OK : Write_Region(records, Bytes_Of(CURPACK.hdr_ring, unsaved), copy);
    if (records_rc != DB_OK) return records_rc;
    return Write_Region(Text_Offsets_Area(pack), Bytes_Of(CURPACK.text_offsets), copy);
  });
}

int Save_Src_Idx(Save_Kind kind) {
  return Write_Region(FEED_SETS.Bitmaps(CURPACK.cur_packid), Bytes_Of(CURPACK.src_bms),
                      Copies_Of(Table_Group::As_Closed, kind));
}

int Save_Alert_Tab(Save_Kind kind) {
  return Write_Region(PROFILE_SETS.Bitmaps(CURPACK.cur_packid), Bytes_Of(CURPACK.palert_bms),
                      Copies_Of(Table_Group::As_Closed, kind));
}

int Save_Time_Idx(Save_Kind kind) {
  return Write_Region(Time_Idx_Slot(CURPACK.cur_packid), Bytes_Of(CURPACK.time_tab),
                      Copies_Of(Table_Group::As_Closed, kind));
}

int Save_Name_Idx(Save_Kind kind) {
  const bool closing = kind == Save_Kind::Closing;
  return Write_Region(Name_Idx_Slot(CURPACK.cur_packid),
                      closing ? Bytes_Of(Name_Idx_Buf) : Bytes_Of(CURPACK.name_keys),
                      Copies_Of(Table_Group::Converted, kind));
}

}  // namespace karvelon

#include "storage/table_jobs.h"

#include "storage/files/word_dump.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

Region Image_Area() {
  const Region whole = Whole_Curperm(db_ghdr.max_gwords);
  return RING_POSITION_PLACE.Followed_By(whole.size - RING_POSITION_PLACE.size);
}

auto Image_Tables() {
  Cur_Area& cur = CURPACK;
  return std::array{Bytes_Of(cur.lsym_links),  Bytes_Of(cur.sym_links),   Bytes_Of(cur.subj_links),
                    Bytes_Of(cur.gword_heads), Bytes_Of(cur.lword_heads), Bytes_Of(cur.lword_links),
                    Bytes_Of(cur.wblk_next),   Bytes_Of(cur.cblk_next),   Bytes_Of(cur.core_last),
                    Bytes_Of(cur.word_last),   Bytes_Of(cur.date_slots)};
}

}  // namespace

int Save_Curperm_Arrays(Save_Mode mode) {
  if (const int rc = Write_Tables(Image_Area(), Image_Tables(), mode)) return rc;
  Mark_Word_Dumps("----------------");
  return DB_OK;
}

int Read_Curperm_Arrays() {
  const int rc = Read_Tables(Image_Area(), Image_Tables());
  if (rc != DB_OK) db_errno = rc;
  return rc;
}

int Save_Story_Index(Save_Mode mode) {
  const auto write = [mode](Region region, Const_Bytes bytes) {
    if (const int rc = Write_Running_Table(region, bytes, mode)) return rc;
    return mode == Save_Mode::Main_Only ? Mirror_Region(region, bytes) : DB_OK;
  };
  const u16 pack = CURPACK.cur_packid;
  const u16 stories = CURPACK.cur_hdr->stor;
  if (const int rc = write(Text_Offsets_Area(pack), Bytes_Of(CURPACK.text_offsets))) return rc;
  if (stories == 0) return DB_OK;

  const size_t unsaved = (stories - 1) % Hdr_Ring_Size + 1;
  return write(Records_Area(pack).Items<STORY_RECORD>(stories - unsaved, unsaved),
               Bytes_Of(CURPACK.hdr_ring, unsaved));
}

int Save_Src_Idx(Save_Mode mode) {
  return Write_Running_Table(FEED_SETS.Bitmaps(CURPACK.cur_packid), Bytes_Of(CURPACK.src_bms),
                             mode);
}

int Save_Alert_Tab(Save_Mode mode) {
  return Write_Running_Table(PROFILE_SETS.Bitmaps(CURPACK.cur_packid), Bytes_Of(CURPACK.palert_bms),
                             mode);
}

int Save_Time_Idx(Save_Mode mode) {
  return Write_Running_Table(Time_Idx_Slot(CURPACK.cur_packid), Bytes_Of(CURPACK.time_tab), mode);
}

int Save_Name_Idx(Save_Mode mode) {
  const bool closing = mode == Save_Mode::Mirrored;
  return Write_Region(Name_Idx_Slot(CURPACK.cur_packid),
                      closing ? Bytes_Of(Name_Idx_Buf) : Bytes_Of(CURPACK.name_keys), mode);
}

}  // namespace karvelon

/*
 * Finds the place of view bitmaps, query bitmaps and query records in the server files by pack and
 * slot. Views are split over two files by even and odd pack, queries by even and odd slot, so
 * reads and writes must choose the file through the same helper. Only Get_Query_Bms uses a
 * summary, both to spare a read and to bring it level with the live stories.
 */
#include "bitmaps/object_files.h"

#include "bitmaps/summaries.h"
#include "format/server_layout.h"
#include "storage/files/transfer.h"
#include "storage/tables/perm_area.h"
#include "storage/tables/stored_objects.h"

namespace karvelon {
namespace {

DBFILE& View_File(u16 pack) { return pack % 2 == 0 ? Cview0_File : Cview1_File; }
DBFILE& Query_File(u16 slot) { return slot % 2 == 0 ? Query0_File : Query1_File; }

}  // namespace

int Write_Combined_View_Bms(u16 pack, u16 view, const STORY_BMS& bms) {
  return Write_Combined_View_Run(pack, view, {&bms, 1});
}

int Write_Combined_View_Run(u16 pack, u16 first, std::span<const STORY_BMS> run) {
  return Db_Write(View_File(pack), Bytes_Of(run), Combined_View_Offset(pack, first));
}

int Write_Source_View_Bms(u16 pack, u16 view, const STORY_BMS& bms) {
  return Write_Source_View_Run(pack, view, {&bms, 1});
}

int Write_Source_View_Run(u16 pack, u16 first, std::span<const STORY_BMS> run) {
  return Db_Write(View_File(pack), Bytes_Of(run), Source_View_Offset(pack, first, npacks));
}

int Write_Query_Bms(u16 pack, u16 slot, const STORY_BMS& bms) {
  return Db_Write(Query_File(slot), bms, Query_Bms_Offset(pack, slot, npacks));
}

int Read_Combined_View_Bms(u16 pack, u16 view, STORY_BMS& out) {
  return Read_Bitmap(View_File(pack), Combined_View_Offset(pack, view), out);
}

int Read_Source_View_Bms(u16 pack, u16 view, STORY_BMS& out) {
  return Read_Bitmap(View_File(pack), Source_View_Offset(pack, view, npacks), out);
}

int Get_Query_Bms(u16 pack, u16 slot, STORY_BMS& out) {
  BMS_SUM& sum = Query_Slots[slot].sums[pack];
  out = {};
  // A count of 0 settles the answer, and whatever the file holds there is ignored.
  if (Read_Count(sum) == 0) return DB_OK;
  if (const int rc = Read_Bitmap(Query_File(slot), Query_Bms_Offset(pack, slot, npacks), out)) {
    return rc;
  }
  // Narrowing comes before the summary: if 5 stories are stored and 2 are no longer live, 3 is
  // published. Once the count reaches 0, later calls skip the read.
  Bms_And(out, Pack_Hdrs[pack].livebms);
  Publish_Summary(sum, Bms_Summary(out));
  return DB_OK;
}

int Write_Query_Record(const QUERY& query, u16 slot) {
  return Db_Write(Query_Dat_File, Bytes_Of(query), Query_Record_Offset(slot));
}

int Read_Query_Record(QUERY& query, u16 slot) {
  return Db_Read(Query_Dat_File, Bytes_Of(query), Query_Record_Offset(slot));
}

}  // namespace karvelon

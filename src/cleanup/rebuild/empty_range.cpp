#include "cleanup/rebuild/empty_range.h"

#include "bitmaps/count_files.h"
#include "ingest/links/link_file.h"
#include "rollover/new_pack.h"
#include "rollover/pack_save.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

// No later save is sure to write these: a pack without stories saves its own header only.
int Empty_Packs(Pack_Range range) {
  for (u16 index = 0; index < range.Count(); ++index) {
    const u16 pack = range.Pack(index);
    Pack_Hdrs[pack] = {};
    Clear_Pack_Counts(pack);
    const Const_Bytes header = Bytes_Of(Pack_Hdrs[pack]);
    if (const int rc = Write_Region(Header_Slot(pack), header, Copies::Both)) return rc;
  }
  if (const int rc = Fwrite_Kntpbms()) return rc;
  if (const int rc = Fwrite_Kntsbms()) return rc;
  return Fwrite_Kntfbms(Copies::Both);
}

// An empty pack starts with the links that the pack before it left. If that is empty too, as when
// the range is the whole ring, they name takes whose numbers other stories are about to get.
int Inherit_Links(u16 pack) {
  if (Load_Link_Hdr(pack) != DB_OK) return db_errno;
  if (!Pack_Hdrs[Pack_Before(pack)].Holds_Stories()) {
    Db_Links.record->list = {};
    Build_Link_Index(Db_Links);
  }
  return DB_OK;
}

}  // namespace

int Cl_Init(Pack_Range range) {
  if (const int rc = Empty_Packs(range)) return rc;

  // The dictionary goes to the file that the pack after the current one will be opened with.
  CURPACK.cur_packid = Pack_Before(range.first_pack);
  if (const int rc = Write_Glob_Dict()) return rc;

  Start_New_Pack(range.first_pack);
  if (const int rc = Save_Pack()) return rc;
  return Inherit_Links(range.first_pack);
}

}  // namespace karvelon

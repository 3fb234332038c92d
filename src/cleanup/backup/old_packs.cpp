/*
 * Reads from the Backup what decides which old stories survive, and the data to read them with.
 * Open_Old_Packs comes first, as the other functions rely on its headers and np files.
 * Load_Cleanup_Pack then works pack by pack, turning a private header's live bitmap into the keep
 * bitmap. The text offsets have one buffer, so each pack read replaces those of the one before.
 */
#include "cleanup/backup/old_packs.h"

#include "cleanup/timing.h"
#include "ingest/links/link_file.h"
#include "ingest/parse/header_lines.h"
#include "platform/host/console.h"
#include "platform/log.h"
#include "storage/files/file_set.h"
#include "storage/files/transfer.h"
#include "storage/status.h"
#include "storage/tables/users.h"

namespace karvelon {
namespace {

// The user whose profiles pick the stories to delete.
constexpr u16 DELETING_USER = 0;

int Read_Backup_Pack_Info(Old_Packs& old) {
  return Read_Backup_Region(UALERT_SETS.Counts_Of(DELETING_USER, npacks),
                            Bytes_Of(old.user0_sums, npacks));
}

int Read_Backup_Pack_Headers(Old_Packs& old) {
  if (const int rc = Read_Backup_Region(All_Headers(npacks), Bytes_Of(old.pack_hdrs))) return rc;
  for (u16 pack = 0; pack < npacks; ++pack) {
    const PACK_HDR& hdr = old.pack_hdrs[pack];
    // A pack without stories may have any bounds here, since Load_Cleanup_Pack blanks its header
    // instead of using it.
    if (hdr.Holds_Stories() && !Is_Within_Bounds(hdr)) {
      Log_Error(Format("the Backup's header of pack %u is damaged", pack));
      return DB_READ_FAILED;
    }
  }
  return DB_OK;
}

int Take_Out(STORY_BMS& keep, Region bitmap) {
  STORY_BMS stories;
  // A failed read returns before `keep` is touched.
  if (const int rc = Read_Backup_Region(bitmap, stories)) return rc;
  Bms_And_Not(keep, stories);
  return DB_OK;
}

// The union of a user's profiles is made only when a pack closes, so the live pack has none.
int Take_Out_Profile_Hits(Old_Packs& old, u16 pack) {
  STORY_BMS& keep = old.pack_hdrs[pack].livebms;
  if (pack != old.live_pack) {
    // A count of zero means that there is nothing to take out, which spares the read.
    if (old.user0_sums[pack].count == 0) return DB_OK;
    return Take_Out(keep, UALERT_SETS.Bitmap(pack, DELETING_USER));
  }
  for (const u16 profile : User_Prf_List[DELETING_USER]) {
    if (profile == NONE) continue;
    if (const int rc = Take_Out(keep, PROFILE_SETS.Bitmap(pack, profile))) return rc;
  }
  return DB_OK;
}

}  // namespace

int Read_Old_Np(Old_Packs& old, Region region, Bytes bytes) {
  return Timed(old.read_time_ms, [&] {
    // The array is indexed from NP0: a region in file NP0 + 2 is read through backup_np[2].
    return Fread(old.backup_np[region.file - NP0], bytes, region.offset) ? DB_OK : DB_READ_FAILED;
  });
}

int Open_Old_Packs(Old_Packs& old, const CLEANUP_STATUS& status) {
  old.first_pack = status.first_pack;
  old.live_pack = status.live_pack;
  if (const int rc = Read_Backup_Pack_Info(old)) return rc;
  if (const int rc = Read_Backup_Pack_Headers(old)) return rc;
  // This needs the live pack's header, so it has to follow the reading of the headers.
  if (Load_Link_Hdr(old.links, old.live_pack, old.pack_hdrs[old.live_pack]) != DB_OK) {
    return db_errno;
  }
  for (u16 pack = 0; pack < NP_FILES; ++pack) {
    old.backup_np[pack] = Db_Fopen(Np_Slot(pack).file, Open_Mode::Read, BACKUP_DB);
    if (!old.backup_np[pack]) return DB_OPEN_FAILED;
  }
  return DB_OK;
}

int Load_Cleanup_Pack(Old_Packs& old, u16 pack) {
  PACK_HDR& hdr = old.pack_hdrs[pack];
  if (!hdr.Holds_Stories()) {
    // The text offsets are not read in this case and still belong to the pack loaded before.
    hdr = {};
    return DB_OK;
  }
  // Each option that is set spares its stories: Comp_Option_T those in tempbms, Comp_Option_P
  // those that user 0's profiles hit.
  if (!Comp_Option_T) Bms_And_Not(hdr.livebms, hdr.tempbms);
  if (!Comp_Option_P) {
    if (const int rc = Take_Out_Profile_Hits(old, pack)) return rc;
  }
  return Read_Old_Np(old, Text_Offsets_Area(pack), Bytes_Of(old.text_offsets));
}

namespace {

// A closed pack keeps its references sorted by term and the live pack in the order they came, so
// they are read whole, once for the pack.
template <class Ref>
bool Is_Named(Old_Packs& old, STORY_ID id, Region slot, u16 count,
              Old_Packs::Named_Stories& named) {
  if (named.pack != id.pack) {
    std::vector<Ref> refs(count);
    const auto read = [&] { return Read_Backup_Region(slot.Items<Ref>(0, count), Bytes_Of(refs)); };
    // `named` is unchanged here, so the next story of this pack tries the read again.
    if (Timed(old.read_time_ms, read) != DB_OK) return true;
    named.stories = {};
    for (const Ref ref : refs) {
      // A damaged reference could lie beyond the bitmap, so it is passed over.
      if (ref.story < MAX_STORIES) Bms_Set(named.stories, ref.story);
    }
    // Set last, so that the pack number never stands beside a set that was not fully built.
    named.pack = id.pack;
  }
  return Bms_Test(named.stories, id.story);
}

}  // namespace

bool Has_Indexed_Section(Old_Packs& old, STORY_ID id, std::string_view label) {
  const PACK_HDR& hdr = old.pack_hdrs[id.pack];
  if (label.starts_with(TICKER_LABEL)) {
    // Tickers and subjects have a set each, so asking for both in turn does not cause the indexes
    // to be read again for every story.
    return Is_Named<SYM_REF>(old, id, Date_Idx_Slot(id.pack), hdr.syms, old.with_tickers);
  }
  if (label.starts_with(SUBJECT_LABEL)) {
    return Is_Named<SUBJ_REF>(old, id, Subj_Idx_Slot(id.pack), hdr.subj, old.with_subjects);
  }
  return true;
}

// Read_Old_Np has no files to read from after this, but the headers, links and offsets stay in
// memory.
void Close_Cleanup_Np_Files(Old_Packs& old) { old.backup_np = {}; }

}  // namespace karvelon

#include "rollover/pack_save.h"

#include "bitmaps/count_files.h"
#include "ingest/links/link_file.h"
#include "platform/host/console.h"
#include "platform/log.h"
#include "rollover/job_group.h"
#include "storage/story_store.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

constexpr std::array TABLE_JOBS{JOB_CURPERM,  JOB_STORY_INDEX, JOB_SRC_IDX,  JOB_ALERT_TAB,
                                JOB_NAME_IDX, JOB_TIME_IDX,    JOB_DATE_IDX, JOB_SUBJ_IDX,
                                JOB_LGDICT,   JOB_CDICT};

// For each file whose Backup copy a save could not write, in the words that operators' log watchers
// look for. Disown_On_Backup has said already which pack that costs the Backup.
int Told_If_Unmirrored(Db_File file, int rc) {
  if (Is_Backup_Failure(rc)) {
    Log_Error_Direct(
        Format("Please copy the file %s from data to backup directory!", Db_File_Names[file]));
  }
  return rc;
}

// A mark is on the disk before anything that relies on it is written.
int Write_Durably(Region region, Const_Bytes bytes, Copy copy) {
  if (const int rc = Write_Region(region, bytes, copy)) return rc;
  return Sync_Copy(copy);
}

// What a mark covers reaches the disk before the mark. Main's mark covers the Backup's part of the
// save as well: an open takes the texts and records that the Backup's disk holds of the current
// pack for those of Main's count, so they are on that disk first. A failure there disowns the pack
// on the Backup, and costs Main nothing.
int Mark_Complete(u16 pack, Copy copy) {
  if (copy != Copy::Backup) std::ignore = Sync_Copy(Copy::Backup);
  if (const int rc = Sync_Copy(copy)) return rc;
  Pack_Hdrs[pack].state = PACK_COMPLETE;
  return Write_Mark(pack, copy);
}

int Write_Ring(Copy copy) {
  const RING_POSITION position{CURPACK.cur_packid, CURPACK.oldest_packid};
  return Write_Durably(RING_POSITION_PLACE, Bytes_Of(position), copy);
}

// The header of the pack that has become current, its empty table of text offsets, then the ring's
// position that names it. The header's sync brings all that came before to the disk, the
// dictionary too.
int Move_Ring(Copy copy) {
  if (const int rc = Write_Mark(CURPACK.cur_packid, copy)) return rc;
  if (const int rc = Empty_Text_Offsets(copy)) return rc;
  if (const int rc = Sync_Copy(copy)) return rc;
  return Write_Ring(copy);
}

// The header of a pack that a roll-over has converted, before the ring moves on. Main's ring's sync
// brings it to the disk, and an open that finds the ring moved takes it for complete.
int Mark_Closed(u16 pack, Copy copy) {
  // What the mark covers is on the disk first, so that an open that finds it may take the pack's
  // records and texts as whole, whatever a cut left of the mark itself (Fits_Header).
  if (const int rc = Sync_Copy(copy)) return rc;
  Pack_Hdrs[pack].state = PACK_CLOSED;
  return Write_Region(Header_Slot(pack), Bytes_Of(Pack_Hdrs[pack]), copy);
}

// One copy's part of a pack that has become current: the ring moves there, and only then is the
// pack before it marked complete.
int Enter_Pack(Copy copy, std::optional<u16> closed) {
  if (const int rc = closed ? Mark_Closed(*closed, copy) : DB_OK) return rc;
  if (const int rc = Move_Ring(copy)) return rc;
  return closed ? Mark_Complete(*closed, copy) : DB_OK;
}

// Before anything of a new pack reaches the Backup, its header there says that it is empty.
void Empty_Backup_Pack() {
  const Backup_Writes_For charge(CURPACK.cur_packid);
  std::ignore = Told_If_Unmirrored(HEADER_NP, Write_Mark(CURPACK.cur_packid, Copy::Backup));
}

// What came before a new pack reaches the Backup's disk first, since it belongs to the pack before.
// Where that is all of a closed pack, the Backup's header of it then says so before Main's ring
// moves, as Main's will: should a kill cut the Backup's part short, the open can finish it
// (Finish_Backup_Entry). The np file of a closed pack is closed first, since a close may tell of a
// write that was lost.
void Settle_Backup_Pack(std::optional<u16> closed) {
  if (closed) std::ignore = Close_Backup_Np();
  const bool synced = Sync_Copy(Copy::Backup) == DB_OK;
  // On the Backup's disk before Main's ring moves, or a cut between them leaves the Backup a pack
  // that it holds whole but that no open can finish.
  if (closed && synced && !Backup_Is_Behind() && !Backup_Ring_Behind &&
      Mark_Closed(*closed, Copy::Backup) == DB_OK) {
    std::ignore = Sync_Copy(Copy::Backup);
  }
}

// The Backup's part. A Backup that lacks the pack before is not told that it is complete, nor that
// its ring has moved on: it lacks the dictionary that the new pack reads as well.
void Enter_Backup_Pack(std::optional<u16> closed) {
  Empty_Backup_Pack();
  if (!Backup_On || (closed ? Backup_Is_Behind() : Backup_Ring_Behind)) {
    Backup_Ring_Behind = true;
    return;
  }
  // A Backup whose ring is left behind needs the headers that go with Main's ring as well.
  const int rc = Told_If_Unmirrored(CURPERM_NP, Write_Ring(Copy::Backup));
  Backup_Ring_Behind = Told_If_Unmirrored(HEADER_NP, rc) != DB_OK;
  if (!Backup_Ring_Behind && closed) std::ignore = Mark_Complete(*closed, Copy::Backup);
}

int Save_Empty_Pack(Save_Kind kind, std::optional<u16> closed) {
  if (const int rc = Main_Result(Fwrite_Kntfbms(Copies_Of(Table_Group::Stories, kind)))) {
    return rc;
  }
  if (Backup_On) Settle_Backup_Pack(closed);
  if (const int rc = Enter_Pack(Main_Copy(kind), closed)) return rc;
  if (Backup_On) Enter_Backup_Pack(closed);
  return DB_OK;
}

int Save_Tables(Save_Kind kind) {
  int jobs_rc = DB_OK;
  if (kind == Save_Kind::Sole_Use) {
    for (const Job job : TABLE_JOBS) {
      if (const int rc = Main_Result(Write_Jobs[job].job_fn(kind))) return rc;
    }
  } else {
    Job_Group jobs;
    jobs.Start(TABLE_JOBS, kind);
    jobs_rc = Main_Result(jobs.Await().rc);
  }
  if (const int rc = Main_Result(Save_Link_Hdr(CURPACK.cur_packid))) return rc;
  if (const int rc = Main_Result(Flush_Text_Buffer(kind))) return rc;
  const int counts_rc = Save_Src_Knt(Copies_Of(Table_Group::As_Closed, kind));
  if (const int rc = Main_Result(counts_rc)) return rc;
  return jobs_rc;
}

// The Backup's header is marked only when the save mirrors its tables; otherwise it keeps the mark
// that the open gave it.
bool Mirrors_Tables(Save_Kind kind) {
  return Backup_On && Has_Backup(Copies_Of(Table_Group::Converted, kind));
}

int Save_Tables_Under_Mark(Save_Kind kind) {
  const u16 pack = CURPACK.cur_packid;
  CURPACK.cur_hdr->state = PACK_BEING_SAVED;
  int rc = Write_Mark(pack, Main_Copy(kind));
  if (rc == DB_OK && Mirrors_Tables(kind)) {
    rc = Main_Result(Told_If_Unmirrored(HEADER_NP, Write_Mark(pack, Copy::Backup)));
  }
  if (rc == DB_OK) rc = Save_Tables(kind);
  CURPACK.cur_hdr->state = PACK_COMPLETE;
  return rc != DB_OK ? rc : Mark_Complete(pack, Main_Copy(kind));
}

}  // namespace

int Save_Pack(Save_Kind kind) {
  assert(kind != Save_Kind::Closing);
  if (!CURPACK.cur_hdr->Holds_Stories()) return Save_Empty_Pack(kind, std::nullopt);

  if (const int rc = Save_Tables_Under_Mark(kind)) return rc;
  if (const int rc = Write_All_Marks(Main_Copy(kind))) return rc;
  if (!Mirrors_Tables(kind) || Backup_Is_Behind() || Backup_Ring_Behind) return DB_OK;
  if (Told_If_Unmirrored(HEADER_NP, Mark_Complete(CURPACK.cur_packid, Copy::Backup)) == DB_OK) {
    std::ignore = Told_If_Unmirrored(HEADER_NP, Write_All_Marks(Copy::Backup));
  }
  return DB_OK;
}

int Enter_New_Pack(u16 closed) { return Save_Empty_Pack(Save_Kind::Shared, closed); }

int Finish_Backup_Entry(u16 closed) {
  if (const int rc = Move_Ring(Copy::Backup)) return rc;
  return Mark_Complete(closed, Copy::Backup);
}

int Empty_Text_Offsets(Copy copy) {
  return Write_Region(Text_Offsets_Area(CURPACK.cur_packid), Bytes_Of(CURPACK.text_offsets), copy);
}

int Quick_Save_Current_Pack() {
  const int texts_rc = Main_Result(Flush_Text_Buffer(Save_Kind::Shared));
  Start_Job(JOB_STORY_INDEX, Save_Kind::Shared);
  const int index_rc = Main_Result(Await_Job(JOB_STORY_INDEX));
  return texts_rc != DB_OK ? texts_rc : index_rc;
}

int Save_Src_Knt(Copies copies) {
  return Write_Region(FEED_SETS.Counts(npacks), Bytes_Of(Feed_Knt.All()), copies);
}

}  // namespace karvelon

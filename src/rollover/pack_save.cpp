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

// The headers and the ring's position reach the Backup only once Main is complete.
int Write_Cur_Header(Save_Kind kind) {
  return Write_Region(Header_Slot(CURPACK.cur_packid), Bytes_Of(*CURPACK.cur_hdr), Main_Copy(kind));
}

void Ask_For_Copy(Db_File file) {
  Log_Error_Direct(
      Format("Please copy the file %s from data to backup directory!\n", Db_File_Names[file]));
}

int Mirror_Or_Ask(Region region, Const_Bytes bytes) {
  const int rc = Write_Region(region, bytes, Copies::Backup);
  if (rc != DB_OK) Ask_For_Copy(region.file);
  return rc;
}

int Mirror_Cur_Header() {
  return Mirror_Or_Ask(Header_Slot(CURPACK.cur_packid), Bytes_Of(*CURPACK.cur_hdr));
}

int Save_Empty_Pack(Save_Kind kind) {
  const RING_POSITION position{CURPACK.cur_packid, CURPACK.oldest_packid};
  if (const int rc = Write_Region(RING_POSITION_PLACE, Bytes_Of(position), Main_Copy(kind))) {
    return rc;
  }
  if (const int rc = Write_Cur_Header(kind)) return rc;
  Backup_Failure backup;
  if (const int rc = backup.Of_Main(Fwrite_Kntfbms(Always_Mirrored(kind)))) return rc;
  if (const int rc = Mirror_Or_Ask(RING_POSITION_PLACE, Bytes_Of(position))) {
    Ask_For_Copy(HEADER_NP);
    return rc;
  }
  if (const int rc = Mirror_Cur_Header()) return rc;
  return backup.First();
}

int Save_Tables(Save_Kind kind, Backup_Failure& backup) {
  int jobs_rc = DB_OK;
  if (kind == Save_Kind::Sole_Use) {
    for (const Job job : TABLE_JOBS) {
      if (const int rc = backup.Of_Main(Write_Jobs[job].job_fn(kind))) return rc;
    }
  } else {
    Job_Group jobs;
    jobs.Start(TABLE_JOBS, kind);
    jobs_rc = backup.Of_Main(jobs.Await().rc);
  }
  if (const int rc = backup.Of_Main(Save_Link_Hdr(CURPACK.cur_packid))) return rc;
  if (const int rc = backup.Of_Main(Flush_Text_Buffer(kind))) return rc;
  if (const int rc = backup.Of_Main(Save_Src_Knt(Mirrored_At_Close(kind)))) return rc;
  return jobs_rc;
}

int Save_Tables_Under_Mark(Save_Kind kind, Backup_Failure& backup) {
  CURPACK.cur_hdr->state = PACK_BEING_SAVED;
  int rc = Write_Cur_Header(kind);
  if (rc == DB_OK) rc = Save_Tables(kind, backup);
  CURPACK.cur_hdr->state = PACK_COMPLETE;
  return rc != DB_OK ? rc : Write_Cur_Header(kind);
}

}  // namespace

int Save_Pack(Save_Kind kind) {
  assert(kind != Save_Kind::Closing);
  if (!CURPACK.cur_hdr->Holds_Stories()) return Save_Empty_Pack(kind);

  Backup_Failure backup;
  if (const int rc = Save_Tables_Under_Mark(kind, backup)) return rc;
  const Region headers = All_Headers(npacks);
  if (const int rc = Write_Region(headers, Bytes_Of(Pack_Hdrs, npacks), Main_Copy(kind))) {
    return rc;
  }
  if (kind == Save_Kind::Sole_Use) {
    if (const int rc = Mirror_Cur_Header()) return rc;
    if (const int rc = Mirror_Or_Ask(headers, Bytes_Of(Pack_Hdrs, npacks))) return rc;
  }
  return backup.First();
}

int Quick_Save_Current_Pack() {
  Start_Job(JOB_STORY_INDEX, Save_Kind::Filling);
  const int index_rc = Await_Job(JOB_STORY_INDEX);
  if (const int rc = Flush_Text_Buffer(Save_Kind::Filling)) return rc;
  return index_rc;
}

int Save_Src_Knt(Copies copies) {
  return Write_Region(FEED_SETS.Counts(npacks), Bytes_Of(Feed_Knt.All()), copies);
}

}  // namespace karvelon

#include "open/db_open.h"

#include <utility>

#include "bitmaps/sync/sync_user_data.h"
#include "ingest/links/link_file.h"
#include "ingest/skip_lists.h"
#include "ingest/terms/subject_tables.h"
#include "ingest/words/core_dict.h"
#include "open/backup_marks.h"
#include "open/load_cur.h"
#include "open/load_perm.h"
#include "open/recover_pack.h"
#include "open/short_backup.h"
#include "rollover/new_pack.h"
#include "rollover/pack_save.h"
#include "rollover/write_threads.h"
#include "storage/damage.h"
#include "storage/files/cleanup_status.h"
#include "storage/files/file_set.h"
#include "storage/settings.h"
#include "storage/story_store.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"
#include "storage/text_job.h"

namespace karvelon {
namespace {

bool Open_Begun = false;

// The tables, the save threads and what the indexers remember of words are made once for each
// process. A second opening would set a second thread on each save job, and add postings through
// what the word cache knows of the first.
int Refuse_Second_Open() {
  if (!std::exchange(Open_Begun, true)) return DB_OK;
  Print("-- ERROR -- Db_Open() was called before in this process!\n");
  return Fail(DB_BAD_SETUP);
}

int Load_Vocabulary() {
  if (const int rc = Load_Subjects()) return Fail(rc);
  if (!Check_Subject_Version()) {
    Print("-- ERROR --  Wrong version of Subjects Files!\n");
    return Fail(DB_WRONG_VERSION);
  }
  Print("Loading Core Dictionary!\n");
  return Load_Core_Dict();
}

int Open_All_Files(bool no_server) {
  if (const int rc = Open_Db_Files(Open_Mode::Update, no_server)) return rc;
  for (int number = 0; number < NP_FILES; ++number) {
    if (const int rc = Open_Np_File(number, Open_Mode::Update)) return rc;
  }
  return DB_OK;
}

// The ring's position, and the header of the global dictionary that goes with it.
int Read_Db_Header() {
  RING_POSITION ring{};
  if (const int rc = Read_Region(RING_POSITION_PLACE, Bytes_Of(ring))) return Fail(rc);
  if (const u16 pack = std::max(ring.cur_packid, ring.oldest_packid); pack >= npacks) {
    return Refuse_Damaged(CURPERM_NP, Format("the ring has no pack %u", pack), DB_OUT_OF_RANGE);
  }
  CURPACK.cur_packid = ring.cur_packid;
  CURPACK.oldest_packid = ring.oldest_packid;

  const Db_File file = Glob_File(ring.cur_packid);
  if (const int rc = Read_Region(Glob_Header_Place(file), Bytes_Of(db_ghdr))) return Fail(rc);
  if (db_ghdr.state == GLOB_BEING_WRITTEN) return Fail(DB_INCONSISTENT);
  return Is_Usable(db_ghdr) ? DB_OK
                            : Refuse_Damaged(file, "the header is damaged", DB_INCONSISTENT);
}

int Alloc_Db_Mem() {
  for (const auto step : {Alloc_Glob_Mem, Alloc_Perm_Mem, Alloc_Text_Buffers, Alloc_Cur_Mem}) {
    if (const int rc = step()) return rc;
  }
  return Alloc_Link_Buffers(Db_Links);
}

int Load_All_Db_Mem() {
  constexpr std::array<std::pair<int (*)(), const char*>, 5> LOADERS{{
      {Load_Skip_Headline, "Load_Skip_Headline"},
      {Load_Skip_Subj, "Load_Skip_Subj"},
      {Load_Perm_Mem, "Load_Perm_Mem"},
      {Load_Cur_Mem, "Load_Cur_Mem"},
      {Load_Glob_Mem, "Load_Glob_Mem"},
  }};
  for (const auto& [load, name] : LOADERS) {
    if (const int rc = load()) return rc;
    Print("%s() Finished!\n", name);
  }
  if (const int rc = Load_Link_Hdr(CURPACK.cur_packid)) return rc;
  Print("Load_All_Db_Mem() Finished!\n");
  return DB_OK;
}

void Reset_Unfinished_Packs() {
  for (u16 pack = 0; pack < npacks; ++pack) {
    if (!Pack_Hdrs[pack].Holds_Stories()) Reset_Pack(pack);
    Bms_Assign(Old_Fmt_Packs, pack, Pack_Hdrs[pack].format == OLD_PACK_FORMAT);
  }
}

// A clean-up that has begun has left one database half rebuilt or half copied, and its repair
// restores the other. Whatever an open writes, even only its marks on the Backup, spoils that copy.
int Refuse_Cleanup_Under_Way() {
  if (!Read_Cleanup_Status().Is_Under_Way()) return DB_OK;
  return Refuse_Damaged(Cleanup_Status_Path().c_str(), "a clean-up is under way, run trimmox first",
                        DB_INCONSISTENT);
}

// A save that a crash cut short is finished as the open mirrors from then on.
int Finish_Interrupted_Save() {
  Sync_Marks = true;
  if (Backup_On) {
    Disown_What_Short_Backup_Files_Lack();
    Start_Mirror();
  }
  return Recover_Interrupted_Save();
}

int Start_Service() {
  if (const int rc = Finish_Interrupted_Save()) return rc;
  return App_Id == APP_SERVER ? Sync_User_Data() : DB_OK;
}

// Without the service nothing is mirrored, so that the Backup changes only as the program means it
// to. Only a clean-up about to begin first finishes what a crash left, as the service's next start
// and stop would, mirror and all: a save cut short, or the Backup's marks of a service, or of a
// clean-up's start, that never got to its last save. It then saves the pack for sole use, since
// the clean-up reads it from the Backup.
int Start_Alone(bool recover) {
  bool found = false;
  int rc = recover ? Find_Interrupted_Save(found) : DB_OK;
  if (rc == DB_OK && recover && !found) found = Backup_On && Backup_Left_Marked();
  if (rc == DB_OK && found) {
    rc = Finish_Interrupted_Save();
    if (rc == DB_OK) rc = Main_Result(Save_Pack(Save_Kind::Sole_Use));
    if (rc != DB_OK && rc != DB_FAILED) rc = Fail(rc);
  }
  Backup_On = false;
  Sync_Marks = false;
  return rc;
}

}  // namespace

int Locate_Databases() {
  Clear_Config_Rec();
  if (const int rc = Init_Db_Dirs()) return rc;
  if (const int rc = Locate_Db_Files(MAIN_DB)) return rc;
  if (const int rc = Backup_On ? Locate_Db_Files(BACKUP_DB) : DB_OK) return rc;
  Print("Loading Config!\n");
  if (const int rc = Read_Config_Np()) return rc;
  dbInitVar();
  return DB_OK;
}

int Db_Open(bool no_server, bool recover) {
  if (const int rc = Refuse_Second_Open()) return rc;
  if (const int rc = Locate_Databases()) return rc;
  if (const int rc = no_server ? DB_OK : Refuse_Cleanup_Under_Way()) return rc;
  if (const int rc = Load_Vocabulary()) return rc;
  if (const int rc = Open_All_Files(no_server)) return rc;
  if (const int rc = Read_Db_Header()) return rc;
  if (const int rc = Alloc_Db_Mem()) return rc;
  Keep_Interrupted_Saves = !no_server || recover;
  if (const int rc = Load_All_Db_Mem()) return rc;
  Reset_Unfinished_Packs();
  if (const int rc = Alloc_Lzw_Tables()) return rc;
  if (const int rc = Create_Write_Threads()) return Fail(rc);

  return no_server ? Start_Alone(recover) : Start_Service();
}

}  // namespace karvelon

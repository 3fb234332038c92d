/*
 * Closes the current pack and makes the next of the ring current, in two phases. Rollover_Pack
 * first saves tables while searches still run, then holds the gate closed until it returns, and
 * behind it expires links, converts the tables, writes the global dictionary and switches packs.
 * CURPACK.cur_packid names the closing pack until Switch_Packs starts the next one. A status that
 * Main_Result does not let pass ends the sequence where it stands.
 */
#include "rollover/rollover.h"

#include "bitmaps/convert_user_bms.h"
#include "ingest/links/link_file.h"
#include "ingest/links/linking.h"
#include "platform/host/console.h"
#include "platform/host/process.h"
#include "platform/log.h"
#include "rollover/convert/core_words.h"
#include "rollover/convert/local_words.h"
#include "rollover/convert/names.h"
#include "rollover/convert/subjects.h"
#include "rollover/convert/symbols.h"
#include "rollover/job_group.h"
#include "rollover/new_pack.h"
#include "rollover/pack_save.h"
#include "storage/files/file_set.h"
#include "storage/files/word_dump.h"
#include "storage/query_gate.h"
#include "storage/settings.h"
#include "storage/story_store.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/local_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

constexpr const char* ROLLOVER_LEVEL = "PACK_ROLLOVER";
constexpr const char* CONVERT_LEVEL = "PACK_ROLLOVER(Convert_All)";

void Log_Step(const char* step, const char* level = ROLLOVER_LEVEL) {
  if (Verbose_On) Log_Msg(step, level);
}

// Gives the raw status, which the callers put through Main_Result, so a failure is logged even
// when the roll-over then goes on without the Backup.
int Await_And_Log(Job_Group& jobs) {
  const auto [rc, job] = jobs.Await();
  if (rc != DB_OK) Log_Error(Format("Pack_Rollover failed at Write_Thread #%u <rc=%d>", job, rc));
  return rc;
}

// Main's mark is on the disk before the Backup's is written, and each before the tables follow.
int Mark_Being_Saved(u16 pack) {
  Pack_Hdrs[pack].state = PACK_BEING_SAVED;
  return In_Each_Copy(Copies::Both, [&](Copy copy) { return Main_Result(Write_Mark(pack, copy)); });
}

int Save_Rollover() {
  const u16 pack = CURPACK.cur_packid;
  if (const int rc = Mark_Being_Saved(pack)) return rc;
  Job_Group jobs;
  jobs.Start(std::array{JOB_STORY_INDEX, JOB_SRC_IDX, JOB_ALERT_TAB, JOB_TIME_IDX},
             Save_Kind::Shared);
  if (const int rc = Main_Result(Await_And_Log(jobs))) return rc;
  if (const int rc = Main_Result(Save_Link_Hdr(pack))) return rc;
  // Only Main is written here, so the status is returned as it is, without Main_Result.
  if (const int rc = Save_Src_Knt(Copies::Main)) return rc;
  return Main_Result(Flush_Text_Buffer(Save_Kind::Shared));
}

struct Conversion {
  const char* name;
  int (*convert)();
  std::vector<Job> jobs;  // no later conversion touches what these write
  bool fatal = false;     // a failure ends the process
};

int Convert_All() {
  const std::array<Conversion, 6> conversions{{
      {"Convert_UserBMS", Convert_UserBMS, {JOB_TIME_IDX}},
      {"Convert_Core", Convert_Core, {JOB_SRC_IDX, JOB_SRC_COUNTS, JOB_PRF_COUNTS, JOB_CDICT}},
      {"Convert_Local", Convert_Local, {JOB_LGDICT}},
      {"Convert_Name", Convert_Name, {JOB_NAME_IDX}, true},
      {"Convert_Sym", Convert_Sym, {JOB_DATE_IDX}},
      {"Convert_Subj", Convert_Subj, {JOB_SUBJ_IDX}},
  }};

  Job_Group jobs;
  Log_Msg("Write Palerts", CONVERT_LEVEL);
  jobs.Start(std::array{JOB_ALERT_TAB}, Save_Kind::Closing);
  if (const int rc = Main_Result(Await_And_Log(jobs))) return rc;

  for (const Conversion& step : conversions) {
    Log_Step(step.name, CONVERT_LEVEL);
    if (const int rc = Main_Result(step.convert())) {
      // Jobs of earlier conversions may still be writing. They are awaited so that none outlives
      // the roll-over, and their own result gives way to the conversion's failure.
      std::ignore = jobs.Await();
      if (step.fatal) End_Process(DB_FAILED);
      return rc;
    }
    // The jobs join those already running, and the loop goes on at once: while the four jobs of
    // Convert_Core write, Convert_Local already runs.
    jobs.Start(step.jobs, Save_Kind::Closing);
  }
  Log_Step("Wait_Cthread", CONVERT_LEVEL);
  return Main_Result(Await_And_Log(jobs));
}

int Switch_Packs() {
  const u16 closed = CURPACK.cur_packid;
  const u16 next = Pack_After(closed);
  // In a full ring the next pack is also the oldest. With pack 4 closing and pack 5 the oldest,
  // pack 5 is reused and pack 6 becomes the oldest, if the ring does not wrap there.
  if (CURPACK.oldest_packid == next) CURPACK.oldest_packid = Pack_After(next);
  Start_New_Pack(next);
  if (const int rc = Main_Result(Enter_New_Pack(closed))) return rc;
  if (Backup_On) {
    std::ignore = Open_Backup_Cur_Np(next);
    // A Backup that lacks the new pack takes it afresh once the ring reuses it.
    if (!Backup_Is_Behind()) std::ignore = Empty_Text_Offsets(Copy::Backup);
  }

  Mark_Word_Dumps("================");
  if (const int rc = Copy_Work_Lgdict(closed)) return rc;
  Free_Pack_Lgdict(next);
  return DB_OK;
}

}  // namespace

int Rollover_Pack() {
  Log_Step("Save Rollover");
  if (const int rc = Save_Rollover()) return rc;

  Log_Step("Wait Tlist_Conv");
  const Closed_Gate gate;
  if (const int rc = Main_Result(Save_Src_Knt(Copies::Backup))) return rc;

  Log_Step("Processing Link Buffer");
  Expire_Pack_Links(CURPACK.cur_packid);
  if (const int rc = Main_Result(Save_Link_Hdr(CURPACK.cur_packid))) return rc;

  Log_Step("Convert All");
  int converted = DB_OK;
  // Two results come out: that of Allocating, checked first, and that of Convert_All, carried in
  // converted, which still reads DB_OK if the call broke off before the assignment.
  if (const int rc = Allocating([&] { converted = Convert_All(); })) return rc;
  if (converted != DB_OK) return converted;

  Log_Step("Write Gdict");
  // This must come before Switch_Packs moves the ring, because an open that finds the next pack
  // current reads this dictionary.
  if (const int rc = Main_Result(Write_Glob_Dict())) return rc;

  Log_Step("Write Header");
  return Switch_Packs();
}

}  // namespace karvelon

#include "cleanup/driver.h"

#include "cleanup/backup/fitness.h"
#include "cleanup/context.h"
#include "cleanup/copying/backup_or_recover.h"
#include "cleanup/rebuild/empty_range.h"
#include "cleanup/rebuild/story_loop.h"
#include "cleanup/switches.h"
#include "ingest/parse/headline_check.h"
#include "ingest/process_story.h"
#include "open/db_open.h"
#include "open/recover_pack.h"
#include "platform/host/console.h"
#include "platform/host/process.h"
#include "platform/log.h"
#include "platform/registration.h"
#include "rollover/pack_save.h"
#include "storage/files/file_set.h"
#include "storage/files/word_dump.h"
#include "storage/settings.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"

namespace karvelon {
namespace {

// About what the tables of a small ring take. Faulting them in is most of the start-up.
constexpr size_t TABLE_BYTES = 12 << 20;

void Configure_Library() {
  App_Id = APP_CLEANUP;
  Hdr_Ring_Size = RECORDS_PER_BLOCK;
  Word_Dump_On = false;
  Verbose_On = false;
  Index_Numbers_On = true;
}

// The status file lies in Main's first directory, which the open finds again. Without it, any phase
// may be due.
Found_Status Read_Status_Before_Open() {
  if (Init_Db_Dirs() != DB_OK) return {Found_Status::UNREADABLE, {}};
  return Read_Status_File();
}

std::string Setup_Failure(int rc) { return Format("Setup Failed(%d)", rc); }

// Every stop before either database has been touched ends with the banner that log watchers wait
// for. A request is dropped with it; a repair stays due, as does a file that could not be found.
void Finish_Untouched(const Found_Status& found) {
  if (found.Is_Dispensable()) {
    Cleanup_Finish();
  } else {
    Log_Cleanup_Finished();
  }
}

Trimmox_Exit Give_Up(const Found_Status& found, const std::string& reason) {
  Log_Error(reason);
  Finish_Untouched(found);
  return TRIMMOX_DONE;
}

// The Backup is no longer fit to be copied over Main, and Main is half rebuilt: neither copy is
// whole, so the operator hears of it as of a failed copy, and the repair stays due.
Trimmox_Exit Cannot_Recover(const CLEANUP_STATUS& status, int rc) {
  Ask_For_Copy(status, rc);
  return TRIMMOX_UNFINISHED;
}

// Makes the databases alike again, in the direction that the phase gives.
Trimmox_Exit Conclude(const CLEANUP_STATUS& status, const Delete_Counts& deleted) {
  if (Backup_Or_Recover(status) != DB_OK) return TRIMMOX_UNFINISHED;
  Cleanup_Finish();
  Log_Delete_Counts(deleted);
  return TRIMMOX_DONE;
}

// Finishes an interrupted run. It needs the file sets and the size of the ring, but no open Main.
Trimmox_Exit Repair(const Found_Status& found, bool main_open) {
  if (!found.Is_Usable()) return Give_Up(found, "cannot read from status file");
  if (const int rc = Check_Databases_Apart()) return Give_Up(found, Setup_Failure(rc));
  Log_Msg("***************  Cleanup Restarted  **************");
  if (found.Is_In(PHASE_REBUILDING)) {
    // The sizes of the copy. Main's own header, if it was read at all, is only second best.
    const int rc = Read_Backup_Dict_Header(db_ghdr);
    if (rc != DB_OK && !Is_Usable(db_ghdr)) {
      Log_Error("cannot use the Backup's global dictionary");
      return Cannot_Recover(found.status, rc);
    }
    if (const int unfit = Check_Backup_For_Recovery(found.status, main_open)) {
      return Cannot_Recover(found.status, unfit);
    }
  } else if (Write_Status_File(found.status) != DB_OK) {
    // The phase may be in the cache only, left there by a run that never got to sync it. A power
    // cut would then bring back the phase before, which trusts the Backup that is about to change.
    return TRIMMOX_DONE;
  }
  return Conclude(found.status, {});
}

// A half rebuilt Main may well not open, and is then about to be overwritten anyway.
Trimmox_Exit Without_Open_Main(const Found_Status& found, int reason) {
  if (!found.Is_In(PHASE_REBUILDING)) return Give_Up(found, Setup_Failure(reason));
  Log_Error(Setup_Failure(reason));
  if (Locate_Databases() == DB_OK) return Repair(found, /*main_open=*/false);
  Log_Cleanup_Finished();
  return TRIMMOX_DONE;
}

// Puts the rebuilt Main on disk.
bool Save_Main(const CLEANUP_CTX& ctx) {
  Log_Msg(Format("Quick Save at Exit (count=%u)", ctx.story.hdr.new_id.story));
  int rc = Save_Pack();
  if (rc == DB_OK) rc = Sync_Db_Files();
  if (rc != DB_OK) Log_Error(Format("Saved Failed (%d)", rc));
  return rc == DB_OK;
}

Outcome Rebuild_Main(CLEANUP_CTX& ctx) {
  Log_Msg(Format("***************  Cleanup Started (%u,%u)  **************", ctx.status.first_pack,
                 ctx.status.last_pack));
  if (const int rc = Cl_Init(ctx.status)) {
    Print("ERROR: Cl_Init() failed <rc=%d>!\n", rc);
    return Outcome::Failed;
  }
  if (const Outcome outcome = Move_Stories(ctx); outcome != Outcome::Done) return outcome;
  if (!Save_Main(ctx)) return Outcome::Failed;

  Log_Msg("ProcessStory Finished");
  ctx.status.phase = PHASE_REBUILT;
  return Write_Status_File(ctx.status) == DB_OK ? Outcome::Done : Outcome::Status_In_Doubt;
}

// The current pack keeps its indexes in their open form. Were the range to end before it, it would
// stand behind the new current pack as if it were closed, and its stories, the newest, would be the
// first that the ring overwrites. And the live pack is the one whose stories are judged by user 0's
// profiles rather than by their union, which only a closed pack has.
bool Names_Current_Pack(const CLEANUP_STATUS& status) {
  const u16 current = CURPACK.cur_packid;
  if (status.last_pack != current) {
    Log_Error(Format("CLSTATUS.DAT ends the range at pack %u, not at the current pack %u",
                     status.last_pack, current));
    return false;
  }
  if (status.live_pack != current) {
    Log_Error(Format("CLSTATUS.DAT gives live_pack %u, not the current pack %u", status.live_pack,
                     current));
    return false;
  }
  return true;
}

Trimmox_Exit Clean_Up(const Found_Status& found, CLEANUP_CTX& ctx) {
  if (!found.Is_Usable() || !Names_Current_Pack(found.status)) {
    return Give_Up(found, "cannot read from status file");
  }
  ctx.status = found.status;
  ctx.deleted.lost_stories = Stories_Lost_On_Open();  // by the open, which finished a crashed save
  if (const int rc = Open_Fit_Backup(ctx.old, ctx.status)) return Give_Up(found, Setup_Failure(rc));

  ctx.status.phase = PHASE_REBUILDING;
  if (Write_Status_File(ctx.status) != DB_OK) {
    Cleanup_Finish();  // whichever phase it holds now, there is nothing to repair
    return TRIMMOX_DONE;
  }
  if (Rebuild_Main(ctx) == Outcome::Status_In_Doubt) return TRIMMOX_DONE;
  Close_Cleanup_Np_Files(ctx.old);
  const Trimmox_Exit exit = Conclude(ctx.status, ctx.deleted);
  // A Main that is recovered from the Backup has lost nothing.
  if (ctx.status.phase == PHASE_REBUILT) Print("Stories Lost = %u\n", ctx.deleted.lost_stories);
  return exit;
}

}  // namespace

Trimmox_Exit Run_Trimmox(std::span<const char* const> args) {
  Print("Entering DB Cleanup!\n");
  Configure_Library();
  Raise_File_Limit(MOST_OPEN_FILES);
  Prefer_Huge_Pages(TABLE_BYTES);
  Register_Program(MAINTENANCE_APP, TRIMMOX_UNFINISHED);
  if (!Read_Switches(args)) return TRIMMOX_BAD_SWITCH;

  Print("******* LOADING DB *********");
  const Found_Status found = Read_Status_Before_Open();
  // Only a clean-up about to begin may write first: in a later phase the copy that is whole on
  // the disk is the one that the repair reads.
  const bool opened = Db_Open(/*no_server=*/true, found.Is_In(PHASE_REQUESTED)) == DB_OK;
  if (!opened) return Without_Open_Main(found, db_errno);
  // The clean-up's own rule for old stories; a save that the open finished was stored without it.
  Cutoff_Skip_On = true;
  Print("*********DONE***********\nMemory Usage = %ld\n", Db_Mem_Bytes);

  Read_Comp_Options();
  if (!Comp_Enabled) {
    Finish_Untouched(found);
    Log_Error("CLeanup not enabled in ini file!");
    return TRIMMOX_DONE;
  }
  Check_Db_Parent();
  if (!found.Is_In(PHASE_REQUESTED)) return Repair(found, /*main_open=*/true);

  const std::unique_ptr<CLEANUP_CTX> ctx = Alloc_Cleanup_Memory();
  return ctx ? Clean_Up(found, *ctx) : Give_Up(found, "Insufficient Memory");
}

}  // namespace karvelon

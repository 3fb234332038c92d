// "CLSTATUS.DAT": the request for a clean-up, and the record of how far it has come.
//
// At every instant one of the two databases is whole on disk, and this file says which.
//
//   state        whole on disk             a start that finds it
//   no file      Main                      has nothing to do
//   REQUESTED    Main, with old stories    runs the clean-up
//   REBUILDING   Backup, with old stories  copies the Backup over Main
//   REBUILT      Main, with new stories    copies Main over the Backup
//
// The file only ever moves down this table and then goes. Before each move the database that the
// next state vouches for is synced, and after it the file is, before the other database is touched.
// So when a write or a sync of the file fails, and nobody knows which of two states a later start
// will find, both are true, provided that this run changes nothing more.
//
// A copy covers the packs of the range only. So while REBUILDING the range on disk includes every
// pack that Main has lost: it is widened first, and the ring rolls over afterwards.
//
// The 16 bytes are overwritten in place. They lie in one sector and cannot tear, whereas emptying
// the file first would lose the phase to a kill, and a rename would need room on a full disk.
#pragma once

#include "storage/files/config.h"

namespace karvelon {

// Any higher value counts as PHASE_REBUILT.
enum Phase : u16 { PHASE_REQUESTED, PHASE_REBUILDING, PHASE_REBUILT };

// The packs from `first_pack` on round the ring, up to and including `last_pack`.
struct Pack_Range {
  u16 first_pack;
  u16 last_pack;

  u16 Count() const { return Ring_Distance(first_pack, last_pack) + 1; }
  u16 Pack(u16 index) const { return Pack_After(first_pack, index); }
  bool Covers(u16 pack) const { return Ring_Distance(first_pack, pack) < Count(); }
};

struct CLEANUP_STATUS : Pack_Range {
  u16 live_pack;      // the current pack at the time of the request
  u16 restart_pack;   // where the reading begins. Each roll-over notes here how far it has come,
  u16 restart_story;  // but no run resumes from that.
  Phase phase;
  u32 cutoff_date;  // YYYYMMDD
};
static_assert(sizeof(CLEANUP_STATUS) == 16);

struct Found_Status {
  enum Kind {
    WHOLE,
    VOID,        // absent or short, which no run leaves behind
    UNREADABLE,  // it may be in any phase
  };
  Kind kind;
  CLEANUP_STATUS status;  // when WHOLE

  bool Is_In(Phase phase) const { return kind == WHOLE && status.phase == phase; }
  // Whether it is known that no repair depends on the file.
  bool Is_Dispensable() const { return kind == VOID || Is_In(PHASE_REQUESTED); }
  // Whether it was read, and the packs that its phase makes use of are those of this ring.
  bool Is_Usable() const;
};

// Also sets Cutoff_Date.
Found_Status Read_Status_File();

// Makes the record durable. Logs a failure.
[[nodiscard]] int Write_Status_File(const CLEANUP_STATUS& status);

// Removes the file, durably, and logs the end banner.
void Cleanup_Finish();

}  // namespace karvelon

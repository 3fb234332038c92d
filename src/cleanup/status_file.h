// How trimmox moves "CLSTATUS.DAT" on, whose record storage/files/cleanup_status.h holds.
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
// will find, both are true, provided that this run changes nothing more. Nor may any other program
// change either database while the file is past REQUESTED: the copy that it vouches for would no
// longer be whole.
//
// A copy covers the packs of the range only. So while REBUILDING the range on disk includes every
// pack that Main has lost: it is widened first, and the ring rolls over afterwards.
//
// The 16 bytes are overwritten in place. They lie in one sector and cannot tear, whereas emptying
// the file first would lose the phase to a kill, and a rename would need room on a full disk.
#pragma once

#include "storage/files/cleanup_status.h"

namespace karvelon {

// Also sets Cutoff_Date.
Found_Status Read_Status_File();

// Makes the record durable. Logs a failure.
[[nodiscard]] int Write_Status_File(const CLEANUP_STATUS& status);

// Removes the file, durably, and logs the end banner.
void Cleanup_Finish();

// The end banner alone, for a stop that must leave the file where it is, or cannot know where.
void Log_Cleanup_Finished();

}  // namespace karvelon

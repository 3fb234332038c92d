// Bringing the files in step with the pack that is being filled. Only the thread that stores
// stories saves, and no save job is still running when a save returns.
#pragma once

#include "storage/save_kind.h"

namespace karvelon {

// The full save, after which an open finds the current pack as it is in memory. It writes, in
// order:
//
//   the pack's header, marked PACK_BEING_SAVED
//   the tables of JOB_CURPERM to JOB_CDICT, on their threads unless the caller has sole use
//   the link table, the cached texts and the feed counts, even when one of those threads failed
//   the header without the mark, then the headers of all packs
//
// Opened for the service, each mark reaches the disk before what follows it, and what a mark
// covers before the mark. A failure leaves the mark on disk but not in memory, so a second try is a
// full save again. A failure of the Backup's copy stops nothing on Main, and fails no save. The
// Backup's header is written only for sole use: marked before its tables, and unmarked only if the
// Backup lacks nothing of the pack (Backup_Is_Behind) and its ring names it.
// Of a pack that holds no stories it writes, and mirrors, only the folder counts, the ring's
// position and the header. A pack whose header is marked takes that short save too, and keeps the
// mark. The kind is Shared or Sole_Use.
[[nodiscard]] int Save_Pack(Save_Kind kind = Save_Kind::Shared);

// The roll-over's save of the pack that has just become current. In each copy its header empties
// it, the ring moves there, and then the closed pack is marked complete: all of Main's before any
// of the Backup's. A Backup that holds the closed pack whole has first its header marked
// PACK_CLOSED, as Main's. A Backup that lacks the closed pack gets only the header; one that cannot
// take the header lacks the new pack. The Backup's np file of the closed pack is closed first.
[[nodiscard]] int Enter_New_Pack(u16 closed);

// The Backup's part of the above, for an open that finds Main's ring moved past a pack whose
// header on the Backup is still marked PACK_CLOSED, whether the Backup's ring moved or not. The
// Backup's np file of the current pack is open.
[[nodiscard]] int Finish_Backup_Entry(u16 closed);

// The table of text offsets of a pack that holds no stories, which Start_New_Pack emptied. Main has
// it on the disk before its ring names the pack, and the Backup once its file for the pack is open:
// no story of the pack's turn before stays there for an open to take for one that a quick save
// wrote.
[[nodiscard]] int Empty_Text_Offsets(Copy copy);

// Writes the cached texts, then the story records of the ring and the table of text offsets, which
// so names nothing that is not on the disk before it. It must run whenever the pack's count
// of stories reaches a multiple of Hdr_Ring_Size, or the next stories overwrite unsaved records.
[[nodiscard]] int Quick_Save_Current_Pack();

// The Backup's ring names a pack before Main's current one: a roll-over could not move it, since
// the Backup lacked the pack that closed, and so the dictionary that the next one reads. Until a
// roll-over moves it, the Backup takes its current pack for a closed one, and no save marks that
// pack complete there. Only the thread that stores stories uses it; an open sets it.
inline bool Backup_Ring_Behind = false;

// The feeds' count tables.
[[nodiscard]] int Save_Src_Knt(Copies copies);

}  // namespace karvelon

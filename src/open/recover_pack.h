// What the open does for a save that was cut short. The tables that a save writes may then be half
// old and half new, but each story's record and text were written once, and stay as they were
// written. So the pack is started afresh, as before, and its stories are stored again from their
// records and texts, in their order and under their numbers, as storing first stored them, each
// text as the disk holds it and where it holds it: an open that is cut short and run again does
// the same. The stories that quick saves wrote behind the last full save are stored again so too,
// on top of the pack that it left.
#pragma once

#include "format/records/pack_hdr.h"

namespace karvelon {

// Set by an open before the headers are loaded: always for the service, and for a clean-up that is
// about to begin.
inline bool Keep_Interrupted_Saves = false;

// Called by the load of the headers with each pack's header as the disk has it. Of the current
// pack, it keeps a copy of a header that is marked and names stories. The pack before, if the
// roll-over that closed it moved the ring on before marking it complete, it takes for complete.
void Note_Pack_Header(u16 pack, PACK_HDR& hdr);

// Called by the load of the current pack before it starts a noted pack afresh: notes what the
// links saved with the pack know of its stories, which their records learn only later.
void Note_Saved_Links();

// Whether Recover_Interrupted_Save has anything to write: a pack noted above, or stories that quick
// saves wrote behind the current pack's. Reads the current pack's table of text offsets. Gives
// DB_FAILED with db_errno set.
[[nodiscard]] int Find_Interrupted_Save(bool& found);

// Stores the noted stories again, or those that the current pack's table of text offsets names
// behind its own, once the save threads run, and then saves the pack in full. A story that cannot
// be stored again, and those behind it, are named in DB.LOG; no record keeps a name of them
// (Forget_Lost_Stories). Marks the pack before complete, if it was taken so. Gives DB_FAILED with
// db_errno set.
[[nodiscard]] int Recover_Interrupted_Save();

// The stories that the interrupted save's header named and that Recover_Interrupted_Save could not
// store again, each named in DB.LOG.
[[nodiscard]] u32 Stories_Lost_On_Open();

}  // namespace karvelon

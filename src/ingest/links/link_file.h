// "linkhdr.np": for each pack, the link table as it stood when that pack was last saved.
#pragma once

#include "format/records/pack_hdr.h"
#include "ingest/records/link_table.h"

namespace karvelon {

// A pack without stories has not been saved in this turn of the ring, so both loads give it the
// record of the pack before. They give DB_FAILED with db_errno set, also for a damaged record.

// Loads Db_Links from the Main database.
[[nodiscard]] int Load_Link_Hdr(u16 pack);
// Loads a table of the caller's from the Backup, where the pack's header is `hdr`.
[[nodiscard]] int Load_Link_Hdr(Link_Table& table, u16 pack, const PACK_HDR& hdr);

// Writes Db_Links, and mirrors it.
[[nodiscard]] int Save_Link_Hdr(u16 pack);

}  // namespace karvelon

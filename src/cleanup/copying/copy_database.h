// Copying, from one database to the other, every region that a clean-up can change.
#pragma once

#include "cleanup/status_file.h"
#include "storage/files/file_set.h"

namespace karvelon {

// Copies, in this order, "curperm.np", the count files, both dictionary files, the packs of the
// range, the story records of the packs before it, and all pack headers; then syncs them. The
// sizes follow from npacks and db_ghdr, and the buffer is that of Set_Copy_Buffer.
//
// It logs the first failure and stops there. Since the source is only read, and nothing in the
// destination is, a copy that was cut short can simply be made again.
[[nodiscard]] int Copy_Database(Database source, Database destination, Pack_Range range);

}  // namespace karvelon

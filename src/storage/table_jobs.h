// The save jobs that write the current pack's tables as they stand in memory.
#pragma once

#include "storage/save_kind.h"

namespace karvelon {

// The image in "curperm.np": the trees, chains and heads that have no slot in any other file.
[[nodiscard]] int Save_Curperm_Arrays(Save_Kind kind);
// Reads it back. A failure is also left in db_errno.
[[nodiscard]] int Read_Curperm_Arrays();

// The text offsets, and the records that have joined the ring since it last wrapped. These are
// mirrored in every kind of save.
[[nodiscard]] int Save_Story_Index(Save_Kind kind);

// For a closing pack these three write the Backup's copy only.
[[nodiscard]] int Save_Src_Idx(Save_Kind kind);
[[nodiscard]] int Save_Alert_Tab(Save_Kind kind);
[[nodiscard]] int Save_Time_Idx(Save_Kind kind);

// The name keys; for a closing pack, the sorted table in Name_Idx_Buf, to both databases.
[[nodiscard]] int Save_Name_Idx(Save_Kind kind);

}  // namespace karvelon

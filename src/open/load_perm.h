// Loading what is kept in memory of every pack.
#pragma once

namespace karvelon {

// Each gives DB_FAILED with db_errno set. The last two are steps of the first.
[[nodiscard]] int Load_Perm_Mem();
// Samples each pack's symbol, subject and global-word list.
[[nodiscard]] int Build_Sparse_Idx();
// User 0's live stories of each pack.
[[nodiscard]] int Load_Pack_Bitmaps();

}  // namespace karvelon

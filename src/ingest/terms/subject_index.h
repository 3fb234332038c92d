// The subject index of the current pack. Only the thread that stores stories adds to it.
#pragma once

#include <string_view>

#include "platform/host/bytes.h"

namespace karvelon {

// Takes one token of the subject line of the story being stored, whose counters the caller has
// cleared (Clear_Category_Counters). Gives the subject's code / 100; 0 for a category or an unknown
// token; or DB_PACK_FULL.
[[nodiscard]] int Add_Story_Subject(std::string_view token);

// After the last token, indexes the categories that the story named only as a whole. Gives DB_OK,
// or the first other result of Add_Subj_Idx.
[[nodiscard]] int Finish_Story_Subjects();

// Enters the story being stored under a code. Gives DB_OK, ALREADY_INDEXED or DB_PACK_FULL.
[[nodiscard]] int Add_Subj_Idx(u16 code);

// Takes out the references added since the index held `count`, newest first, and leads Subj_Chain
// back to the newest reference of each code that stays.
void Forget_Subj_Refs(u16 count);

// Rebuilds Subj_Chain, which is never stored, for a loaded pack whose tree is sound. Gives
// DB_FAILED with db_errno set when its work table cannot be had.
[[nodiscard]] int Link_Subj_Chain();

}  // namespace karvelon

// The compiler of a KEY clause's word list, such as
//
//   GOLD SILVER + "PRICE OF METAL" MINE - COPPER
//
// A lone "+" or "-" opens a further group, the second a negated one. A story matches when it holds
// a word or phrase of every group but the negated ones, and none of those. Words go through the
// indexer's own handling, so one that is never indexed is dropped, or in a phrase stands for any.
#pragma once

#include <string_view>

#include "format/records/query.h"

namespace karvelon {

constexpr size_t MAX_KEYWORD_TEXT = 728;

// Fills the keyword part of a record in which it is still clear. Gives DB_FAILED for a list that is
// malformed, has no indexed word, or does not fit; the part is then unusable.
[[nodiscard]] int Compile_Keywords(std::string_view list, QUERY& query);

// Gives DB_FAILED when a phrase of several words has kept no more than one of them.
[[nodiscard]] int Check_Phrases(const QUERY& query);

}  // namespace karvelon

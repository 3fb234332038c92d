// The NC and NL clauses, which choose stories by the kinds of word that they hold. The caller holds
// a Gate_Pass.
#pragma once

#include "format/bitmap.h"
#include "format/records/query.h"

namespace karvelon {

// The stories whose figure is above the query's. With both clauses, NL is ignored.
STORY_BMS Search_Dict(u16 pack, const QUERY& query);

// These work out a figure for each story, in a table of MAX_STORIES zeros.

// Its occurrences of core words, divided by one more than its whole 512 bytes of stored text.
[[nodiscard]] int Core_Hit_Density(u16 pack, std::span<u32> figures);
// Its different words that are not core words and that the whole pack has only a few times.
[[nodiscard]] int Count_Rare_Word_Hits(u16 pack, std::span<u32> figures);

}  // namespace karvelon

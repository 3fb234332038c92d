// Searches of a stored query that run on the caller's thread, for a client that waits for them.
#pragma once

#include "search/objects/query_results.h"

namespace karvelon {

// Computes unknown packs, newest first, up to the first with hits. Gives that pack, with its hits
// in `stories`, and sets a restricting query going again. When there is none it deletes the query
// and gives npacks.
u16 Find_First_Query_Hit(const QUERY& query, u16 owner, u16 slot, STORY_BMS& stories);

// Search_Query_Packs, and the estimate that follows from it.
Count_Estimate Search_Query_Estimate(const Query_Walk& walk, STORY_ID* first_hit = nullptr);

// Search_Query_Packs, but a query that was finished before gives its notice too.
void Search_Query_Notify(const Query_Walk& walk);

}  // namespace karvelon

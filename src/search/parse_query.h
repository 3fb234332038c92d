// The way in for a search request. See query/clauses.h for the language.
#pragma once

#include <string_view>

#include "format/bitmap.h"
#include "format/records/query.h"
#include "search/objects/object_id.h"

namespace karvelon {

// Compiles a text into `query`, narrows `packs` to those that can hold a match, and stores the
// query for `user`, restricted to the stories of the object `restrict_id`.
//
// Gives the number of packs, with the query's slot in `slot`. When there is none it gives 0 and
// stores nothing; for an invalid text DB_FAILED; or else the failure of Create_Query, which is also
// left in `slot`.
[[nodiscard]] int Parse_Query(std::string_view text, u16 user, Object_Id restrict_id, QUERY& query,
                              PACK_BMS& packs, int& slot);

}  // namespace karvelon

#include "search/parse_query.h"

#include "search/evaluate/select_packs.h"
#include "search/query/clauses.h"
#include "search/stored/queries.h"
#include "storage/query_gate.h"

namespace karvelon {

int Parse_Query(std::string_view text, u16 user, Object_Id restrict_id, QUERY& query,
                PACK_BMS& packs, int& slot) {
  // One pass for both steps, so that the ring does not move between choosing and storing the packs.
  const Gate_Pass pass;
  if (const int rc = Compile_Query(text, user, query)) return rc;
  const u16 candidates = Select_Packs(query, packs);
  if (candidates == 0) return 0;
  slot = Create_Query(query, user, restrict_id, packs);
  return slot < 0 ? slot : candidates;
}

}  // namespace karvelon

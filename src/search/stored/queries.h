// Making and deleting stored queries. They live in memory, and do not outlast the process.
//
// A query sees the ring as it was when it was made: a pack that is begun later has no hits.
#pragma once

#include "format/bitmap.h"
#include "format/records/query.h"
#include "search/objects/object_id.h"

namespace karvelon {

// Stores a query that is to search `packs` within the stories of `restrict_id`, and gives the
// lowest free slot. It computes nothing.
//
// Gives DB_TABLE_FULL, DB_WRITE_FAILED, or DB_OUT_OF_RANGE: for an owner who is no user, and for a
// restricting query that is not the owner's or that goes back to a former query in the new slot.
[[nodiscard]] int Create_Query(const QUERY& query, u16 owner, Object_Id restrict_id,
                               const PACK_BMS& packs);

// Computes all that is still unknown of the owner's queries within an object, so that the object
// may change or go. The caller holds no query and no view.
void Flush_Dependent_Queries(u16 owner, Object_Id id);

// Flushes the dependent queries first. Anything but a query of the owner stays.
void Delete_Query(u16 owner, Object_Id id);
void Delete_Owner_Queries(u16 owner);

}  // namespace karvelon

// Answering a query for one pack.
//
// Any number of searches may run at once: each has its own buffers, and takes no lock but a file's
// for the length of one read. A search of the current pack is not synchronised with the storing of
// a story. Searches report no errors: a clause whose index cannot be read, or is damaged, finds
// nothing, and so does a record that no compiler could have made.
#pragma once

#include "format/bitmap.h"
#include "format/records/query.h"

namespace karvelon {

// Narrows the stories that the caller allows to the live ones that meet every clause, and gives
// their number.
u16 Eval_Query(u16 pack, const QUERY& query, STORY_BMS& stories);

// Single clauses, for a caller that holds a Gate_Pass. They do not ask whether a story is live.

// By day of arrival, both days included.
STORY_BMS Stories_In_Date_Range(u16 pack, u32 from, u32 to);
// Covers `feed` and every later code whose name begins with the same two bytes. A feed whose bitmap
// cannot be read is left out.
STORY_BMS Stories_With_Source(u16 pack, u16 feed);
STORY_BMS Stories_Of_Type(u16 pack, u16 type);

}  // namespace karvelon

// Computing a stored query, pack by pack: on demand, and in walks over the ring.
//
// A pack is computed once. When that fails its count becomes 0, and the query has no story there
// for good. Whatever is given a slot that is not the owner's does nothing.
#pragma once

#include "format/records/query.h"
#include "format/records/story.h"
#include "search/objects/estimate.h"

namespace karvelon {

// The query's live stories in a pack. A known result is read without waiting for a walk. Computing
// one also starts a worker, until the query is finished.
STORY_BMS Get_Query_Bitmap(u16 pack, u16 owner, u16 slot);

// Of the packs computed so far.
u32 Query_Total_Hits(u16 slot);
Count_Estimate Estimate_Query_Counts(u16 slot);

// For a caller that holds the slot: computes a pack that is not yet known, and tells whether it has
// hits. They are in `stories` then.
bool Finds_New_Hits(const QUERY& query, u16 pack, u16 slot, STORY_BMS& stories);

// A walk goes back from the pack before `top_pack` to the one after the query's start pack, but a
// new query's ends half a ring early. So a query may be finished and still have unknown packs.
struct Query_Walk {
  QUERY query;  // the slot's record
  u16 top_pack;
  u16 owner;
  u16 slot;
};

// Without `first_hit` it walks all the way, moves the stage on, and gives notice when that finishes
// the query. With it the walk stops after a few packs with hits, and then looks for the oldest pack
// with new hits; `first_hit` is the first story of the last pack found, or else stays as it was.
void Search_Query_Packs(const Query_Walk& walk, STORY_ID* first_hit = nullptr);

// A walk that counts against the limit on background queries, unless the thread has a pass already.
void Run_Query_Limited(const Query_Walk& walk);

struct QUERY_THREAD_ARG {
  Query_Walk walk;
  u32 generation;  // of the slot, when the worker was started
};

// The same in a worker, which leaves the slot alone if its query has gone meanwhile.
void Start_Query_Thread(const Query_Walk& walk);
void Query_Thread(const QUERY_THREAD_ARG& arg);

// Walks on from the start pack: one stage in a worker, or to the finish on the calling thread.
void Continue_Query(u16 owner, u16 slot, bool threaded);

}  // namespace karvelon

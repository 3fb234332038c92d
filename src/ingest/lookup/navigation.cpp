/*
 * Moves along two chains kept in the story records: the takes of a story and the stories of a
 * link. A step counts only if the story reached refers back to the one left, because a refilled
 * pack can hold another story under the same id. A result of 1 means moved, 0 that there was
 * nowhere to go, and other values are passed on as they come. Link references are taken from a
 * story's first take, so the link moves go there before they follow one.
 */
#include "ingest/lookup/navigation.h"

#include "ingest/records/story_records.h"
#include "storage/query_gate.h"
#include "storage/status.h"

namespace karvelon {
namespace {

// Which reference leads on, and which one must lead back.
template <class Refs>
struct Direction {
  STORY_ID Refs::*onward;
  STORY_ID Refs::*back;
};
constexpr Direction<TAKE_LINKS> TO_NEWER{&TAKE_LINKS::next, &TAKE_LINKS::prev};
constexpr Direction<TAKE_LINKS> TO_OLDER{&TAKE_LINKS::prev, &TAKE_LINKS::next};
constexpr Direction<LINK_REFS> TO_LAST{&LINK_REFS::next, &LINK_REFS::prev};
constexpr Direction<LINK_REFS> TO_FIRST{&LINK_REFS::prev, &LINK_REFS::next};

int Step(Direction<TAKE_LINKS> way, STORY_ID& id, STORY_RECORD& record, bool read) {
  const Gate_Pass pass;
  if (id.Is_None()) return DB_OUT_OF_RANGE;
  TAKE_LINKS links = record.take_links;
  // Without `read`, the links already in the caller's record are trusted to belong to `id`.
  if (const int rc = read ? Read_Take_Links(id, links) : DB_OK) return rc;
  const STORY_ID target = links.*way.onward;
  if (target.Is_None()) return 0;
  if (const int rc = Get_Story_Record(target, record, true)) return rc;
  // If A names B as its next, B must name A as its previous; otherwise A is treated as the end of
  // the chain.
  if (record.take_links.*way.back != id) return 0;
  id = target;
  return 1;
}

int Step(Direction<LINK_REFS> way, STORY_ID& id, STORY_RECORD& record, bool read) {
  const Gate_Pass pass;
  if (id.Is_None()) return DB_OUT_OF_RANGE;
  // This may move `id` to the first take, and it stays there even when no step follows.
  if (const int rc = read ? Read_Story_Node(id, record) : DB_OK) return rc;
  const STORY_ID target = record.link_refs.*way.onward;
  if (target.Is_None()) return 0;
  STORY_RECORD reached;
  if (const int rc = Get_Story_Record(target, reached, true)) return rc;
  // Link references name first takes, so without `read` the caller's id must already be one, or
  // this test fails.
  if (reached.link_refs.*way.back != id) return 0;
  id = target;
  record = reached;
  return 1;
}

// A story points back to one other only, so a chain that loops can do so only through its start.
int Walk(auto way, STORY_ID& id, STORY_RECORD& record) {
  const STORY_ID start = id;
  STORY_ID ahead = id;
  STORY_RECORD reached = record;
  // Steps are tried on copies, so id and record stay at the last story properly reached. A failed
  // read ends the walk like the end of the chain. In a loop of A, B, C the walk from A stops at C.
  while (Step(way, ahead, reached, false) == 1 && ahead != start) {
    id = ahead;
    record = reached;
  }
  return id != start ? 1 : 0;
}

int Goto_End_Take(Direction<TAKE_LINKS> way, STORY_ID& id, STORY_RECORD& record, bool read) {
  const Gate_Pass pass;
  if (id.Is_None()) return DB_OUT_OF_RANGE;
  if (const int rc = read ? Get_Story_Record(id, record, true) : DB_OK) return rc;
  const int moved = Walk(way, id, record);
  // The record may still name a neighbour that the walk refused. Clearing the reference shows the
  // caller an end, also when no step was made.
  record.take_links.*way.onward = NO_STORY;
  return moved;
}

// The pack of the link's `end` may have been filled anew; then the end is as far as one can walk.
int Goto_Link_End(Direction<LINK_REFS> way, STORY_ID LINK_REFS::*end, STORY_ID& id,
                  STORY_RECORD& record) {
  const Gate_Pass pass;
  if (const int rc = Read_Story_Node(id, record)) return rc;
  const STORY_ID target = record.link_refs.*end;
  if (target.Is_None()) {
    // A story without a first reference is in no link. One with a first but no last is in a link
    // whose end is not yet known.
    return record.link_refs.first.Is_None() ? int{DB_OUT_OF_RANGE} : LINK_STILL_OPEN;
  }

  STORY_RECORD reached;
  // The end must name itself as the end; a different story now stored under that id would not.
  if (Get_Story_Record(target, reached, true) == DB_OK && reached.link_refs.*end == target) {
    id = target;
    record = reached;
  } else if (Walk(way, id, record) == 0) {
    return 0;
  }
  record.link_refs.*way.onward = NO_STORY;
  return 1;
}

// Moves the id to the story's first take, and gives the record that take's link references.
int Adopt_First_Take(STORY_ID& id, STORY_RECORD& record) {
  if (record.take_links.prev.Is_None()) return DB_OK;
  STORY_RECORD first = record;
  // The walk uses a copy, so the record keeps the contents of its own take while `id` moves to the
  // first.
  const int rc = First_Take(id, first, false);
  // After a failure the references are emptied, so that those of a later take are not mistaken for
  // the link's.
  record.link_refs = rc < 0 ? NO_LINK_REFS : first.link_refs;
  return rc < 0 ? rc : DB_OK;
}

}  // namespace

int Next_Take(STORY_ID& id, STORY_RECORD& record, bool read) {
  return Step(TO_NEWER, id, record, read);
}

int Prev_Take(STORY_ID& id, STORY_RECORD& record, bool read) {
  return Step(TO_OLDER, id, record, read);
}

int First_Take(STORY_ID& id, STORY_RECORD& record, bool read) {
  return Goto_End_Take(TO_OLDER, id, record, read);
}

int Last_Take(STORY_ID& id, STORY_RECORD& record, bool read) {
  return Goto_End_Take(TO_NEWER, id, record, read);
}

int Read_Story_Node(STORY_ID& id, STORY_RECORD& record) {
  const Gate_Pass pass;
  if (const int rc = Get_Story_Record(id, record, true)) return rc;
  return Adopt_First_Take(id, record);
}

// The id is a copy, so the caller's stays at its own take. A failure shows only as empty link
// references.
void Copy_First_Take_Link_Refs(STORY_ID id, STORY_RECORD& record) { Adopt_First_Take(id, record); }

void Goto_Last_Take(STORY_ID& id, STORY_RECORD& record) {
  STORY_RECORD newest = record;
  // If there is no newer take, or the walk fails, the caller's id and record stay unchanged.
  if (Last_Take(id, newest, false) != 1) return;
  // These three fields stay those of the take one came from, so that link moves and take moves can
  // go on from there; the rest is the newest take's.
  newest.link_key = record.link_key;
  newest.link_refs = record.link_refs;
  newest.take_links = record.take_links;
  record = newest;
}

int Next_Link_Story(STORY_ID& id, STORY_RECORD& record, bool read) {
  return Step(TO_LAST, id, record, read);
}

int Prev_Link_Story(STORY_ID& id, STORY_RECORD& record, bool read) {
  return Step(TO_FIRST, id, record, read);
}

int First_Link_Story(STORY_ID& id, STORY_RECORD& record) {
  return Goto_Link_End(TO_FIRST, &LINK_REFS::first, id, record);
}

int Last_Link_Story(STORY_ID& id, STORY_RECORD& record) {
  return Goto_Link_End(TO_LAST, &LINK_REFS::last, id, record);
}

}  // namespace karvelon

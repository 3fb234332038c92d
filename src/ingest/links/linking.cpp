/*
 * Keeps links as chains of headers threaded on one active list. Find_Link decides where a story
 * belongs and Link_Story enters it; later Find_Closed_Link selects a finished link, and
 * Release_Link writes its references and frees it. A chain lies unbroken on the list from its head
 * to its tail, and inserting, walking and freeing rely on that. The in_use bits, the count and the
 * threading must agree whenever Link_Sem is given up.
 */
#include "ingest/links/linking.h"

#include <utility>

#include "ingest/records/story_records.h"
#include "storage/status.h"

namespace karvelon {
namespace {

constexpr int MAX_LINK_AGE = 90;  // minutes
constexpr u16 CROWDED_COUNT = MAX_LINK_HDRS - 1;

LINK_FILE_HDR& List() { return Db_Links.record->list; }
LINK_HDR& Hdr(u16 header) { return Db_Links.record->hdrs[header]; }

// The stored first has no meaning while the count is 0, and freeing the last chain or starting
// from an empty record relies on that.
u16 First_Header() { return List().count == 0 ? NONE : List().first; }
bool Is_Full(const LINK_HDR& hdr) { return hdr.ntakes == TAKES_PER_HDR; }

bool Is_Head(u16 header) {
  // The range test comes first, as callers may pass NONE or a header that has since been freed.
  return header < MAX_LINK_HDRS && Bms_Test(List().in_use, header) && Hdr(header).head == header;
}

int Age(const LINK_HDR& hdr, u16 now) {
  // Minutes are of the day, so a time later than `now` belongs to the day before: at minute 10, a
  // take of minute 1430 is 10 - 1430 + 1440 = 20 old.
  return now - hdr.minute + (hdr.minute > now ? MINUTES_PER_DAY : 0);
}

void Append_Take(u16 header, const Link_Candidate& take) {
  LINK_HDR& hdr = Hdr(header);
  // The caller has made sure of a free slot; there is no test here.
  hdr.takes[hdr.ntakes] = take.id;
  hdr.minute = take.minute;
  Set_Link_Index(Db_Links, header, hdr.ntakes++);
}

// Puts a header on the active list behind another, or with NONE on the empty list.
void Thread_Behind(u16 before, u16 header) {
  if (before == NONE) {
    List().first = header;
    Hdr(header).next = NONE;
  } else {
    // The header takes over what followed `before`: putting 8 behind 3 turns 3, 5 into 3, 8, 5.
    Hdr(header).next = std::exchange(Hdr(before).next, header);
  }
  if (Hdr(header).next == NONE) List().last = header;
}

void Extend_Link(u16 head, const Link_Candidate& take) {
  // The tail alone can have free slots, since a header is added to a chain when its tail is full.
  // If no header is free either, the story stays unlinked and the link unchanged.
  if (!Is_Full(Hdr(Hdr(head).tail))) {
    Append_Take(Hdr(head).tail, take);
  } else if (const u16 header = Find_Free_Link(); header != NONE) {
    Start_Link_Hdr(head, header, take);
  } else {
    return;
  }
  // A take that is not continued completes the link. Later continued takes still join it, but do
  // not open it again.
  if (!take.continued) Hdr(head).status = LINK_COMPLETED;
  // The bitmap is kept at the head, and a link that started without one does not gain one later.
  if (take.bitmap != nullptr && Bms_Test(List().has_bitmap, head)) {
    Bms_Or(Db_Links.record->bitmaps[head], *take.bitmap);
  }
}

}  // namespace

int Find_Link(const Link_Candidate& take) {
  u16 header = First_Header();
  while (header != NONE && (Hdr(header).feedId != take.feed || Hdr(header).link_key != take.key)) {
    header = Hdr(header).next;
  }
  const bool has_room = List().count < MAX_LINK_HDRS;
  // A story joins when its link's tail has a free slot or the table has a free header. A match
  // that is not a head counts as no match.
  if (Is_Head(header)) return has_room || !Is_Full(Hdr(Hdr(header).tail)) ? header : NOT_LINKED;
  return has_room && take.continued ? NEW_LINK : NOT_LINKED;
}

void Link_Story(int found, const Link_Candidate& take) {
  if (found == NOT_LINKED) return;
  const Lock lock(Link_Sem);
  if (found != NEW_LINK) {
    Extend_Link(static_cast<u16>(found), take);
  } else if (const u16 header = Find_Free_Link(); take.continued && header != NONE) {
    Start_Link_Hdr(NONE, header, take);
  }
}

u16 Find_Free_Link() {
  auto free_headers = List().in_use;
  Bms_Not(free_headers);
  return Bms_Next(free_headers, 0);
}

void Start_Link_Hdr(u16 head, u16 header, const Link_Candidate& take) {
  LINK_HDR& hdr = Hdr(header);
  hdr.feedId = take.feed;
  hdr.ntakes = 0;
  hdr.status = LINK_OPEN;
  hdr.tail = header;
  Append_Take(header, take);

  if (head == NONE) {
    hdr.head = header;
    hdr.link_key = take.key;
    // The count still excludes this header, so 0 means an empty list. New links go to the end,
    // which keeps the oldest one first.
    Thread_Behind(List().count == 0 ? NONE : List().last, header);
    Bms_Assign(List().has_bitmap, header, take.bitmap != nullptr);
    if (take.bitmap != nullptr) Db_Links.record->bitmaps[header] = *take.bitmap;
  } else {
    hdr.head = head;
    hdr.link_key = {};
    // The exchange names the new tail and hands over the old one to thread behind. If 4 is a chain
    // of its own in the list 4, 6, adding 9 gives 4, 9, 6.
    Thread_Behind(std::exchange(Hdr(head).tail, header), header);
  }

  Bms_Set(List().in_use, header);
  // With one header left, the link at the front of the list is closed to make room. The first
  // header is a head, because chains lie whole on the list.
  if (++List().count >= CROWDED_COUNT) Hdr(List().first).status = LINK_CROWDED_OUT;
}

bool Find_Closed_Link(u16 now) {
  const Lock lock(Link_Sem);
  // The selection outlasts the call. A closed link is found again until it is released, and a
  // search that reached the end begins anew at the front.
  if (Selected_Link == NONE) Selected_Link = First_Header();
  for (; Selected_Link != NONE; Selected_Link = Hdr(Selected_Link).next) {
    LINK_HDR& hdr = Hdr(Selected_Link);
    if (hdr.head != Selected_Link) continue;
    if (Age(hdr, now) >= MAX_LINK_AGE) hdr.status = LINK_TOO_OLD;
    if (hdr.status != LINK_OPEN) return true;
  }
  return false;
}

void Expire_Pack_Links(u16 closing_pack) {
  const Lock lock(Link_Sem);
  for (const u16 entry : Link_Index_Bank(Db_Links, closing_pack + 1)) {
    // An index entry numbers takes across all headers, so dividing by the takes per header gives
    // the header. The status is set at its head, where the search for closed links reads it.
    if (entry != NONE) Hdr(Hdr(entry / TAKES_PER_HDR).head).status = LINK_TOO_OLD;
  }
}

int Release_Link(u16 head) {
  const Lock lock(Link_Sem);
  // The references are worked out from the chain, so they must be written before it is freed.
  const int rc = Store_Link_Refs(head);
  Free_Link_Chain(head);
  return rc;
}

int Store_Link_Refs(u16 head) {
  if (!Is_Head(head)) return DB_OK;
  // A head with one take has no continuation, as that would need a full head. Its take leaves the
  // index but gets no references, having no neighbours.
  const bool is_lone_take = Hdr(head).ntakes == 1;
  int failure = DB_OK;
  For_Each_Take(*Db_Links.record, head, [&](u16 header, u16 slot) {
    Clear_Link_Index(Db_Links, header, slot);
    if (is_lone_take) return;
    const LINK_REFS refs = Link_Refs_At(*Db_Links.record, header, slot);
    const int rc = Write_Link_Refs(Hdr(header).takes[slot], refs);
    // The first failure is kept while the remaining takes are still written.
    if (failure == DB_OK && rc != DB_OUT_OF_RANGE) failure = rc;
  });
  return failure;
}

void Free_Link_Chain(u16 head) {
  if (!Is_Head(head)) return;
  const u16 behind = Hdr(Hdr(head).tail).next;
  if (head == List().first) {
    List().first = behind;
  } else {
    // The list has no backward references, so the header before is sought from the front. Is_Head
    // has shown that `head` is in use, so the walk meets it.
    u16 before = List().first;
    while (Hdr(before).next != head) before = Hdr(before).next;
    Hdr(before).next = behind;
    if (behind == NONE) List().last = before;
  }

  // Freeing leaves `next` as it was, which lets the loop step on from a header just freed.
  for (u16 header = head; header != behind; header = Hdr(header).next) {
    Bms_Clear(List().in_use, header);
    Bms_Clear(List().has_bitmap, header);
    --List().count;
    if (Selected_Link == header) Selected_Link = behind;
  }
}

}  // namespace karvelon

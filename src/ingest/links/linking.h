// The life of a link in Db_Links. A story that says it is continued starts one, and later stories
// of the same feed and key join it. It is closed by its last take, by its age, by a roll-over or by
// a crowded table, yet goes on taking stories until it is released: then its takes' records get
// their references, and its headers are free.
//
// All of this belongs to the thread that stores stories.
#pragma once

#include "ingest/records/link_table.h"

namespace karvelon {

// Where the search for closed links stands: a header in use, or NONE to begin with the first.
inline u16 Selected_Link = NONE;

// A story as the link table sees it.
struct Link_Candidate {
  u8 feed;
  Link_Key key;
  bool continued;
  STORY_ID id;
  u16 minute;
  const STORY_BMS* bitmap;  // may be null
};

constexpr int NEW_LINK = -1;
constexpr int NOT_LINKED = -2;

// The head of the link that the story would join, or NEW_LINK, or NOT_LINKED.
int Find_Link(const Link_Candidate& take);
// Enters a stored story where Find_Link said.
void Link_Story(int found, const Link_Candidate& take);

// Selects the next closed link, and closes those on the way that are too old at the minute `now`.
bool Find_Closed_Link(u16 now);
// Closes the links in that bank of the index which the pack after the closing one will take over.
void Expire_Pack_Links(u16 closing_pack);

// Does nothing unless `head` is the head of a link; moves Selected_Link off it. A take whose pack
// has been emptied is passed over. After a failed write the link is released all the same, and the
// first failure given.
[[nodiscard]] int Release_Link(u16 head);

// The steps of the above, which need Link_Sem.
u16 Find_Free_Link();
// Makes a free header the continuation of the link at `head`, or with NONE the head of a new one.
void Start_Link_Hdr(u16 head, u16 header, const Link_Candidate& take);
[[nodiscard]] int Store_Link_Refs(u16 head);
void Free_Link_Chain(u16 head);

}  // namespace karvelon

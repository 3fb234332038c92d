// The one way into the database for a story. One thread stores, and one story at a time.
#pragma once

#include "format/records/story.h"

namespace karvelon {

// Set while a generated link story is stored: only its first line is indexed, and it joins no link.
inline bool Is_Link_Story = false;
// When it is off, every story is indexed without its plain numbers.
inline bool Index_Numbers_On = false;
// Add a ":SEQ:" line to the text, and put the sequence number before the headline.
inline bool Seq_Lines_On = false;
// Keep the ticker line as it came, in an ":INTCKR:" line.
inline bool Intckr_On = false;
// A pack may be closed before its tables are full.
inline u16 Story_Limit = MAX_STORIES;

// Of the story stored last.
inline u16 Last_Story_Minute = 0;
inline STORY_HEADING Last_Story_Hdr;

// A story's feed must have a slot. One stored again may have lost it since it was first stored:
// then the story keeps its place, live and in no feed's stories, as the synchronisation left it.
bool Is_Storable_Feed(u8 feed);

// Indexes a story and stores it in the current pack, at the place that it leaves in `hdr.new_id`.
// `stybuf` is a STORY_PARTS followed by the parts. A first take that joins a link brings
// `link_bitmap` to it, and keeps its EM/LNM parts only if there is such a bitmap. While
// Kept_Story_Bytes is set, those bytes are stored as the story's text, and the text built from
// `stybuf` serves its indexes alone. Nothing is allocated.
//
// A stored story gives 1 if there was room to begin an EM/LNM block, and else 0. A refused one
// gives DB_PACK_FULL, which calls for a roll-over; DB_OUT_OF_RANGE, for a feed that
// Is_Storable_Feed refuses or a text part outside the buffer; DB_TOO_LONG; or the failure of a
// write. A refused story leaves the pack as if it had never come: what it indexed is taken out
// again, its text is not kept, and its previous take gets its links back. So the next story, which
// gets its number, gets none of them.
[[nodiscard]] int Process_Story(Const_Bytes stybuf, NEW_STORY_HDR& hdr,
                                STORY_ID prev_take = NO_STORY,
                                const STORY_BMS* link_bitmap = nullptr);

}  // namespace karvelon

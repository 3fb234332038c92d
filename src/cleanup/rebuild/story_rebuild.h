// Making ready the story in hand to be stored again.
#pragma once

#include "cleanup/story_in_hand.h"
#include "ingest/reading/story_layout.h"  // Is_Generated_Link_Story

namespace karvelon {

// Builds `hdr` and the story buffer from the record and the text, which `indexed` helps to read as
// Lay_Out_Stored_Story does. Gives DB_FAILED for a text that ends within its header, and 1 for an
// old "(MORE)" story, which is to be deleted.
[[nodiscard]] int Make_Stybuf(Story_In_Hand& story, bool temporary,
                              const Indexed_Section& indexed = {});

// Takes in hand the story that Make_Link_Story has just written, ready for Make_Stybuf.
void Make_Link_Story_Header(Story_In_Hand& story);

}  // namespace karvelon

// Adding a story's record to the current pack, and with it the story to the pack's tables.
#pragma once

#include "format/records/story.h"

namespace karvelon {

// Saves the story's text, which must have been compressed, and gives the story the next number. The
// pack must have room for a story and a minute, and the feed must have a slot. Gives the failure of
// Save_Story_Text, or DB_PACK_FULL for a day or a date too many, and then has changed no table and
// cached no text.
[[nodiscard]] int Add_Story_Record(const STORY_RECORD& record, bool temporary);

// Enters the stored length of the next story's text in the text offsets and the segment table.
void Advance_Text_Offset(u16 length);

// The place of a day index in the current pack's date directory, or NONE.
u16 Find_Name_Code_Cur(u16 day_index);

}  // namespace karvelon

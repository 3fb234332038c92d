// The records of the old stories, each merged with its later takes.
#pragma once

#include "cleanup/backup/old_packs.h"

namespace karvelon {

// Fills in the record that a story of the loaded pack is stored under again: its own, with the
// headline of its newest take and the profile hits of all of them. Those takes lose their keep
// bits, since this story now stands for them. Gives 1 when it or one of them was to be kept, else
// 0; or the failure of a read, which it logs.
[[nodiscard]] int Get_Story_Header(Old_Packs& old, STORY_ID id, STORY_RECORD& record);

}  // namespace karvelon

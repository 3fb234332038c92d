// Emptying a pack. These change memory only; the files follow with the next save.
#pragma once

#include "platform/host/bytes.h"

namespace karvelon {

// Makes `pack` the current pack, without stories. The oldest pack is the caller's to move.
// Takes New_Pack_Sem and then Cur_Pack_Sem, but no mutex of a query or view: none may be running.
void Start_New_Pack(u16 pack);

// Gives the pack a fresh header and clears its counts.
void Reset_Pack(u16 pack);

// Sets the pack's count to 0 for every feed, profile and user. The block maps stay.
void Clear_Pack_Counts(u16 pack);

}  // namespace karvelon

// The packs' local dictionaries: the words that neither the core nor the global dictionary has.
// A closed pack's stays in memory for as long as the pack is in the ring.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "format/limits.h"

namespace karvelon {

// Word k is the text from offsets[k] to offsets[k + 1]. The tables may be larger than the header's
// `lwrd` and `lbyte` need.
struct Local_Dict {
  std::vector<u16> offsets;
  std::vector<char> text;
};

// By pack; null for a pack without a buffer, in which no word is found. Entry npacks is the working
// slot, where a roll-over sorts the closing pack's words. Changed only behind the closed gate.
inline std::array<std::shared_ptr<Local_Dict>, MAX_PACKS + 1> Pack_Lgdict;

// The three that allocate give DB_FAILED with db_errno set.

// A buffer of the size that the pack's header gives, in place of any that the pack had.
[[nodiscard]] int Alloc_Pack_Lgdict(u16 pack);
// The working slot, at a full pack's capacity.
[[nodiscard]] int Alloc_Lgdict_Work();
// Lends the working slot to the closing pack.
void Move_Work_Lgdict(u16 pack);
// Gives that pack a copy of its own.
[[nodiscard]] int Copy_Work_Lgdict(u16 pack);
void Free_Pack_Lgdict(u16 pack);

}  // namespace karvelon

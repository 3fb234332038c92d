// The upkeep of the global word dictionary. A word keeps its number for as long as any pack uses
// it, so the closed packs' tables never need renumbering.
#pragma once

#include "format/bitmap.h"
#include "format/word_block.h"

namespace karvelon {

using Local_Word_Set = Bit_Set<MAX_LOCAL_WORDS>;

// Enters the closing pack in the words' pack sets in place of the pack that it has replaced, drops
// the words that no pack uses any more, and packs the text of the others. Gives DB_DUPLICATE_KEY
// when two words have the same text.
[[nodiscard]] int Delete_Gwdict();

// Makes global words of those local words of the closing pack that are frequent in it or that
// another pack has too, for as long as there is room. It adds them to `moved` and to the pack's
// `gword_heads`. Gives DB_INCONSISTENT, after a log line, for a word that is global already.
[[nodiscard]] int Add_Gwdict(const Word_Block& local_words, Local_Word_Set& moved);

}  // namespace karvelon

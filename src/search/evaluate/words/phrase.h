// Finding the stories in which words stand at given distances from one another.
#pragma once

#include "format/bitmap.h"
#include "search/evaluate/words/occurrences.h"

namespace karvelon {

struct Phrase_Word {
  Pack_Word word;
  u8 offset = 0;  // from the start of the phrase, counting the words that are not indexed
};

// Adds to `found` those stories of `wanted` that hold the phrase; one without words is in none. The
// words are of one pack, and the caller holds a Gate_Pass. They may be left in another order.
[[nodiscard]] int Match_Phrase(std::span<Phrase_Word> words, const STORY_BMS& wanted,
                               STORY_BMS& found);

}  // namespace karvelon

// Takes the inflection off English words, so that CRIES and CRIED meet in one dictionary entry.
// The stored indexes hold stems: any change to a rule, even for the better, hides stored words.
#pragma once

#include "ingest/words/word.h"

namespace karvelon {

// The stem of an upper-case word of at most MAX_WORD_LENGTH. It is never longer than the word.
Word Stem_Word(std::string_view word);

}  // namespace karvelon

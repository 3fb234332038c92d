// The form in which every dictionary keeps its words: one byte for each frequent group of letters.
#pragma once

#include "ingest/words/word.h"

namespace karvelon {

// Codes a stem of at most MAX_WORD_LENGTH, taking the longest group at each place. Whatever is not
// an upper-case letter is copied. The result is never longer than the stem.
Word Encode_Word(std::string_view stem);

}  // namespace karvelon

// Which words are indexed, and as what. Stories and queries go through the same tests, so that a
// word is sought in the form in which it was stored.
#pragma once

#include "ingest/story_state.h"
#include "ingest/words/word.h"

namespace karvelon {

struct Word_Class {
  enum Kind { Not_Indexed, Function_Word, Ordinary };

  Kind kind;
  u16 code = NONE;  // of a function word: its word number, CORE_WORDS or above
  Word stem = {};   // of an ordinary word: in upper case, ready for Encode_Word
};

// Classifies a word as written, of at most MAX_WORD_LENGTH, between the characters next to it.
Word_Class Classify_Word(std::string_view word, char before, char after);

// Whether those characters make the word a mere piece of something: a label, a contraction, a
// price or a time. They have no other bearing on its class.
bool Is_Fragment(std::string_view word, char before, char after);

// Whether the filter keeps a word, as written, out of the index.
bool Is_Number_Word(std::string_view word, Number_Filter filter);

}  // namespace karvelon

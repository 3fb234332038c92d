// What the indexers know about the story being stored. Process_Story resets it for each story and
// leaves it standing afterwards. Only the thread that stores stories touches it.
#pragma once

#include "format/short_text.h"

namespace karvelon {

// Which words with a digit in them stay out of the index.
enum class Number_Filter : u8 {
  Off,
  Without_Capital,  // mode 1: "1995" and "5th", but not "B2B"
  All,              // mode 2
};

inline u8 Story_Feed_Id = 0;
inline Number_Filter Number_Filter_Mode = Number_Filter::Off;
// No further line is indexed. The first line always is.
inline bool Stop_Indexing = false;
// A subject says that lines 2 to 7, counted from 0, are not worth indexing.
inline bool Stpa_Flag = false;

// The symbols and subjects indexed for the story, each behind a blank, as far as they fit. They
// become the ticker and subject lines of the stored text.
constexpr u8 MAX_TICKER_TEXT = 109;
constexpr u8 MAX_SUBJECT_TEXT = 107;
inline Short_Text<MAX_TICKER_TEXT> Ticker_Text;
inline Short_Text<MAX_SUBJECT_TEXT> Subject_Text;

// False when the term does not fit.
template <u8 Capacity>
bool List_Term(Short_Text<Capacity>& text, std::string_view term) {
  if (!text.Has_Room(1 + term.size())) return false;
  text.Append(' ');
  text.Append(term);
  return true;
}

// The answer of an index that has the story under a symbol or subject already.
constexpr int ALREADY_INDEXED = 1;

// Set by the program. Exchange suffixes are kept, and tickers in the text are indexed as symbols.
inline bool Intl_Tickers_On = false;
// Set by the program. The story's mnemonics are those of the loaded subject table.
inline bool New_Subject_Coding = false;

}  // namespace karvelon

// Tickers written in the text of a story, each feed in its own style. They are not words.
#pragma once

#include "ingest/words/word.h"

namespace karvelon {

// For a word behind an opening bracket: the ticker that begins with it, with any exchange suffix,
// up to the closing bracket. Empty when it is none, or the feed does not bracket its tickers.
std::string_view Is_Ticker(const Text_Word& word, u8 feed);

// Follows the words of one text, and tells which of them belong to tickers.
class Ticker_Scanner {
 public:
  struct Finding {
    bool hidden = false;           // the word stays out of the word index
    std::string_view symbol = {};  // the symbol that begins with the word, if one does
  };

  explicit Ticker_Scanner(u8 feed);

  void Start_Line() { hiding_ = false; }

  // `previous` is the character behind the word before, or NUL for the first word.
  Finding Scan(const Text_Word& word, char previous) {
    // Most words are nowhere near a ticker.
    const bool plain = previous == ' ' && word.before == ' ' && !hiding_ && !suffix_follows_;
    return plain || style_ == Style::None ? Finding{} : Scan_Closely(word, previous);
  }

 private:
  enum class Style {
    None,
    Angle_Brackets,   // <IBM.N>
    Parentheses,      // (IBM)
    Labelled,         // (TICKER: IBM), whose symbol is never indexed
    Exchange,         // (NYSE:IBM) or (NYSE: IBM)
    Spaced_Exchange,  // (NYSE: IBM) only
  };

  static Style Style_Of(u8 feed);
  Finding Scan_Closely(const Text_Word& word, char previous);
  Finding Scan_Bracketed(const Text_Word& word, bool opened, bool closed);
  Finding Scan_Labelled(const Text_Word& word, char previous) const;

  u8 feed_;
  Style style_;
  bool hiding_ = false;          // within angle brackets
  bool suffix_follows_ = false;  // the next word is the exchange of a symbol
};

}  // namespace karvelon

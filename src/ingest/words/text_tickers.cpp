/*
 * Tells, word by word, which words of a story belong to a ticker and which symbols begin there.
 * Style_Of settles one notation for the feed. Scan_Closely then passes the word to Scan_Bracketed,
 * where Is_Ticker looks ahead to the closing bracket, or to Scan_Labelled, which judges it by its
 * neighbours alone. The bracketed styles carry state from word to word, so a scanner has to be
 * given the words of one text in order.
 */
#include "ingest/words/text_tickers.h"

#include "ingest/feeds.h"
#include "ingest/terms/symbol_code.h"

namespace karvelon {
namespace {

constexpr Feed_Set LABEL_FEEDS{3};
constexpr Feed_Set EXCHANGE_FEEDS{8, 28, 53, 54};
constexpr Feed_Set SPACED_EXCHANGE_FEEDS{9, 18, 27};

constexpr size_t MAX_PARENTHESIS_SUFFIX = 4;

bool All_Upper(std::string_view text) { return std::ranges::all_of(text, Is_Upper); }

bool Names_Exchange(std::string_view word) {
  return word.starts_with("AMEX") || word.starts_with("NASDAQ") || word.starts_with("NYSE");
}

}  // namespace

std::string_view Is_Ticker(const Text_Word& word, u8 feed) {
  const bool angle = ANGLE_BRACKET_FEEDS.Has(feed);
  if (word.length > MAX_SYMBOL_LENGTH || !(angle || PARENTHESIS_FEEDS.Has(feed))) return {};
  if (!std::ranges::all_of(word.Text(), angle ? Is_Letter : Is_Upper)) return {};

  const char closing = angle ? '>' : ')';
  if (word.after == closing) return word.Text();
  if (word.after != '.') return {};

  const size_t longest = angle ? MAX_EXCHANGE_SUFFIX : MAX_PARENTHESIS_SUFFIX;
  // One character more than the longest suffix, to leave room for the closing bracket. In
  // "(IBM.N)" `length` is 1, and the result is 3 + 1 + 1 characters, "IBM.N".
  const std::string_view behind_dot = word.Rest().substr(1, longest + 1);
  const size_t length = behind_dot.find(closing);
  if (length == behind_dot.npos || !(angle || All_Upper(behind_dot.substr(0, length)))) return {};
  return word.onward.substr(0, word.length + 1 + length);
}

Ticker_Scanner::Ticker_Scanner(u8 feed) : feed_(feed), style_(Style_Of(feed)) {}

Ticker_Scanner::Style Ticker_Scanner::Style_Of(u8 feed) {
  // Is_Ticker tests the angle feeds first too, so both agree on the bracket.
  if (ANGLE_BRACKET_FEEDS.Has(feed)) return Style::Angle_Brackets;
  if (PARENTHESIS_FEEDS.Has(feed)) return Style::Parentheses;
  if (LABEL_FEEDS.Has(feed)) return Style::Labelled;
  if (EXCHANGE_FEEDS.Has(feed)) return Style::Exchange;
  return SPACED_EXCHANGE_FEEDS.Has(feed) ? Style::Spaced_Exchange : Style::None;
}

Ticker_Scanner::Finding Ticker_Scanner::Scan_Closely(const Text_Word& word, char previous) {
  if (style_ == Style::Angle_Brackets) {
    // The first word of a text has NUL as `previous`, so a '<' in front of it does not count.
    const bool opened = previous == '<' || (word.before == '<' && previous != '\0');
    const Finding finding = Scan_Bracketed(word, opened, previous == '>');
    // Hiding thus lasts until a word comes right behind a '>', or Start_Line ends it.
    hiding_ = finding.hidden;
    return finding;
  }
  if (style_ == Style::Parentheses) {
    return Scan_Bracketed(word, word.before == '(', previous == ')');
  }
  return Scan_Labelled(word, previous);
}

// A word right behind a closing bracket is never hidden, not even the second symbol of
// "<IBM> <MSFT>". The stored packs were indexed that way.
Ticker_Scanner::Finding Ticker_Scanner::Scan_Bracketed(const Text_Word& word, bool opened,
                                                       bool closed) {
  const std::string_view symbol = opened ? Is_Ticker(word, feed_) : std::string_view();
  const bool in_ticker = !symbol.empty() || suffix_follows_ || hiding_;
  // Set only after `in_ticker` has read the old value. "IBM.N" is longer than "IBM", so the N is
  // hidden next.
  suffix_follows_ = symbol.size() > word.length;
  return {in_ticker && !closed, symbol};
}

Ticker_Scanner::Finding Ticker_Scanner::Scan_Labelled(const Text_Word& word, char previous) const {
  const std::string_view text = word.Text();
  if (word.before == '(' && word.after == ':') {
    return {style_ == Style::Labelled ? text.starts_with("TICKER") : Names_Exchange(text)};
  }
  if (previous != ':' || word.after != ')' || text.size() > MAX_SYMBOL_LENGTH || !All_Upper(text)) {
    return {};
  }
  // In "(NYSE:IBM)" the character before IBM is the colon, so this style passes over it.
  if (style_ == Style::Spaced_Exchange && word.before != ' ' && word.before != '\n') return {};
  return {true, style_ == Style::Labelled ? std::string_view() : text};
}

}  // namespace karvelon

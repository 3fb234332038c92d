/*
 * Packs a ticker symbol and its exchange into one 32-bit code, and maps the suffixes of the feeds
 * to exchange letters. A letter's position in Exchange_Group_Letters is the number stored above
 * the symbol's bits, so changing that order would change the codes.
 */
#include "ingest/terms/symbol_code.h"

#include "ingest/feeds.h"
#include "ingest/words/word.h"

namespace karvelon {
namespace {

constexpr std::string_view Exchange_Group_Letters = " CLGJO";
constexpr u32 EXCHANGE_SHIFT = 26;
// Digits run up to 59 and so carry into the place before: AP is 33 * 32 + 48 and B0 is 34 * 32 +
// 16, both 1104. Five digits of 59 make 63861659, which still fits below bit 26.
constexpr u32 SYMBOL_BASE = 32;
constexpr u32 AMPERSAND_VALUE = 0x3B;

// The suffixes that some feeds write for one group of exchanges.
struct EXCHANGE_ROW {
  Feed_Set feeds;
  char group;
  std::string_view letters;
  std::array<std::string_view, 5> pairs = {};

  bool Has(std::string_view suffix) const {
    if (suffix.size() == 1) return letters.find(suffix) != std::string_view::npos;
    // The size test keeps an empty suffix from matching the empty views that fill up a short row.
    return suffix.size() == 2 && std::ranges::find(pairs, suffix) != pairs.end();
  }
};

constexpr auto Exchange_Rows = std::to_array<EXCHANGE_ROW>({
    {ANGLE_BRACKET_FEEDS, ' ', "ABCNOPWX", {"MW", "PH", "TH"}},
    {ANGLE_BRACKET_FEEDS, 'C', "KVM", {"AL", "CN", "TO"}},
    {ANGLE_BRACKET_FEEDS, 'L', "L"},
    {ANGLE_BRACKET_FEEDS, 'G', "DFH", {"BE", "BM", "HA", "MU", "SG"}},
    {ANGLE_BRACKET_FEEDS, 'J', "T"},
    {EXCHANGE_PREFIX_FEEDS, ' ', "X"},
    {EXCHANGE_PREFIX_FEEDS, 'C', "TM"},
    {EXCHANGE_PREFIX_FEEDS, 'L', "U"},
    {EXCHANGE_PREFIX_FEEDS, 'G', "G"},
    {EXCHANGE_PREFIX_FEEDS, 'J', "J"},
});

u32 Symbol_Digit(char c) { return c == '&' ? AMPERSAND_VALUE : To_Upper(c) - ' '; }

}  // namespace

u32 Encode_Symbol(std::string_view text) {
  const std::string_view symbol = text.substr(0, text.find('.'));
  if (symbol.empty() || symbol.size() > MAX_SYMBOL_LENGTH) return 0;
  if (!std::ranges::all_of(symbol, Is_Word_Char)) return 0;

  u32 exchange = 0;
  if (const std::string_view suffix = text.substr(symbol.size()); !suffix.empty()) {
    if (suffix.size() == 2) exchange = Exchange_Index(To_Upper(suffix.back()));
    if (exchange == 0) return 0;
  }
  u32 value = 0;
  for (size_t i = 0; i < MAX_SYMBOL_LENGTH; ++i) {
    // Short symbols are padded with zeros on the right, so "A" is 33 * 32^4, or 34603008, and
    // "A.C" adds 1 << 26 to that.
    value = value * SYMBOL_BASE + (i < symbol.size() ? Symbol_Digit(symbol[i]) : 0);
  }
  return exchange << EXCHANGE_SHIFT | value;
}

u8 Exchange_Index(char letter) {
  const size_t index = Exchange_Group_Letters.find(letter);
  return index == std::string_view::npos ? 0 : index;
}

char Map_Exchange_Code(u8 feed, std::string_view suffix) {
  for (const EXCHANGE_ROW& row : Exchange_Rows) {
    // The feed has to fit as well, since the same suffix can differ by feed: "T" gives J in one
    // set and C in the other.
    if (row.feeds.Has(feed) && row.Has(suffix)) return row.group;
  }
  return Exchange_Group_Letters.back();
}

}  // namespace karvelon

// Wire feeds differ in how they write tickers, datelines and marks. A rule names the feeds that it
// holds for as a Feed_Set; the groups that several rules share are named here.
#pragma once

#include <initializer_list>

#include "format/bitmap.h"

namespace karvelon {

class Feed_Set {
 public:
  constexpr Feed_Set(std::initializer_list<u8> feeds) {
    for (const u8 feed : feeds) Bms_Set(members_, feed);
  }

  // The feeds `first` to `last`, both included.
  static constexpr Feed_Set Range(u8 first, u8 last) {
    Feed_Set set{};
    for (int feed = first; feed <= last; ++feed) Bms_Set(set.members_, feed);
    return set;
  }

  constexpr Feed_Set operator|(Feed_Set other) const {
    for (size_t i = 0; i < members_.size(); ++i) other.members_[i] |= members_[i];
    return other;
  }

  constexpr bool Has(u8 feed) const { return Bms_Test(members_, feed); }

 private:
  Bit_Set<FEED_CODES> members_{};
};

constexpr Feed_Set ALL_FEEDS = Feed_Set::Range(0, FEED_CODES - 1);

// They write a ticker as <IBM> or <IBM.N>.
constexpr Feed_Set ANGLE_BRACKET_FEEDS{11, 40};
// They write a ticker as (IBM) or (T.IBM).
constexpr Feed_Set PARENTHESIS_FEEDS{5, 6, 22, 25, 30};
// They write the letter of the exchange in front of a symbol: T.IBM.
constexpr Feed_Set EXCHANGE_PREFIX_FEEDS = Feed_Set{5, 6} | Feed_Set::Range(22, 35);

}  // namespace karvelon

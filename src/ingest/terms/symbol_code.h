// Ticker symbols and their exchanges as the 32-bit codes that the indexes store.
#pragma once

#include <string_view>

#include "platform/host/bytes.h"

namespace karvelon {

constexpr size_t MAX_SYMBOL_LENGTH = 5;
constexpr size_t MAX_EXCHANGE_SUFFIX = 2;  // as a feed writes it behind a symbol

// The code of a symbol in any case, with or without "." and an exchange letter; 0 when the text is
// no symbol. Different symbols can share a code (AP and B0 do), and the stored packs rely on that.
u32 Encode_Symbol(std::string_view text);

// 1 to 5 for the exchange letters C, L, G, J and O; otherwise 0.
u8 Exchange_Index(char letter);

// The exchange letter for the suffix that a feed writes behind a symbol: O when it is unknown, and
// a blank for the home exchanges, whose symbols carry none.
char Map_Exchange_Code(u8 feed, std::string_view suffix);

}  // namespace karvelon

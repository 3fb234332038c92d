// The symbol index of the current pack, and the look-ups of symbol codes. No lock is taken: only
// the thread that stores stories adds, and the roll-over gate guards the global dictionary.
#pragma once

#include <optional>

#include "ingest/terms/symbol_code.h"

namespace karvelon {

// Indexes one ticker of the story being stored; a token that is no symbol is ignored. Gives DB_OK
// or DB_PACK_FULL.
[[nodiscard]] int Add_Story_Ticker(std::string_view token, u8 feed);

// Enters the story being stored under a symbol number. Gives DB_OK, ALREADY_INDEXED or
// DB_PACK_FULL.
[[nodiscard]] int Add_Symbol_Story(i16 symbol);

// The code's index among the current pack's local symbols, to which it is added when new. The code
// that takes the last place is kept but gives DB_PACK_FULL, as does any new one after it.
[[nodiscard]] int Add_Local_Symbol(u32 code);

// Takes out, newest first, the references and the local symbols added since the index held so
// many of each.
void Forget_Symbols(u16 refs, u16 locals);

// The code's slot in the global dictionary, which is its symbol number in every pack.
std::optional<u16> Find_Global_Symbol(u32 code);
// Its index among the local symbols of the current pack, or of a closed one.
std::optional<u16> Find_Local_Symbol_Cur(u32 code);
std::optional<u16> Find_Local_Symbol_In_Pack(u16 pack, u32 code);
// Any one of the current pack's references to a symbol number.
std::optional<u16> Find_Symnum_Cur(i16 symbol);

}  // namespace karvelon

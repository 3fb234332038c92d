// The ticker line and the subject line of the story being stored. Their tokens go to the current
// pack's indexes, and from there into Ticker_Text and Subject_Text.
#pragma once

#include <string_view>

#include "platform/host/bytes.h"

namespace karvelon {

constexpr std::string_view TICKER_LABEL = ":TICKER:";
constexpr std::string_view SUBJECT_LABEL = ":SUBJECT:";

// Each takes a line with its label and its line end. They give 0, or DB_PACK_FULL at the first
// token that an index has no room for.
[[nodiscard]] int Parse_Ticker_Line(std::string_view line);
[[nodiscard]] int Parse_Subject_Line(std::string_view line);

// How far the indexes that the two lines add to reach, before a story's lines are read.
struct Header_Terms {
  u16 subj_refs;
  u16 sym_refs;
  u16 local_syms;
};
Header_Terms Count_Header_Terms();

// Takes a refused story back out of those indexes: what it added since `before`, subjects,
// categories and tickers alike, be they from its lines or from its body.
void Forget_Header_Terms(Header_Terms before);

// Whether a mnemonic has been indexed for the story.
bool Subject_Text_Has(std::string_view mnemonic);

}  // namespace karvelon

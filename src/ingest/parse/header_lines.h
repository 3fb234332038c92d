// The ticker line and the subject line of the story being stored. Their tokens go to the current
// pack's indexes, and from there into Ticker_Text and Subject_Text.
#pragma once

#include <string_view>

namespace karvelon {

constexpr std::string_view TICKER_LABEL = ":TICKER:";
constexpr std::string_view SUBJECT_LABEL = ":SUBJECT:";

// Each takes a line with its label and its line end. They give 0, or DB_PACK_FULL at the first
// token that an index has no room for.
[[nodiscard]] int Parse_Ticker_Line(std::string_view line);
[[nodiscard]] int Parse_Subject_Line(std::string_view line);

// Whether a mnemonic has been indexed for the story.
bool Subject_Text_Has(std::string_view mnemonic);

}  // namespace karvelon

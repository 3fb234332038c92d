// What a story's headline says about indexing its text.
#pragma once

#include <string_view>

#include "platform/host/bytes.h"

namespace karvelon {

// Set by the program. Skip_Txtc_Hdl applies to the stories that arrived up to this date, YYYYMMDD.
inline bool Cutoff_Skip_On = false;
inline u32 Cutoff_Date = 0;

enum class Headline_Finding { None, Skip_Text, Skip_Numbers };

// Repeats, and the headlines on the skip lists. `date` is that of the story's arrival.
Headline_Finding Check_Skip_Headline(std::string_view headline, u8 feed, u32 date);

}  // namespace karvelon

// The operator's lists of headlines and subjects whose stories are indexed in part only. They are
// read from the current directory when the database is opened, and never change afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace karvelon {

// One line of a list.
struct Skip_Entry {
  size_t lead;       // the wildcards in front, each for one word of a headline
  std::string text;  // the rest
};
using SKIPTAB = std::vector<Skip_Entry>;

inline SKIPTAB Skip_Text_Hdl;  // headlines whose stories are not indexed
inline SKIPTAB Skip_Txtc_Hdl;  // the same, up to the cut-off date only
inline SKIPTAB Skip_Num_Hdl;   // headlines whose stories lose their number words
inline SKIPTAB Skip_Num_Sbj;   // subjects whose stories do

// A list that has no file is empty. Each gives DB_OK, or DB_FAILED with db_errno set.
[[nodiscard]] int Load_Skip_Headline();
[[nodiscard]] int Load_Skip_Subj();

// For the two text lists: whether an entry stands behind exactly `lead` words of the headline.
bool Matches_At_Word(const SKIPTAB& list, std::string_view headline);
// For the number list: whether an entry stands behind at most `lead` words, in any case.
bool Matches_Up_To_Word(const SKIPTAB& list, std::string_view headline);
// For the subject list: whether an entry is the mnemonic.
bool Matches_Whole(const SKIPTAB& list, std::string_view mnemonic);

}  // namespace karvelon

/*
 * Decides from the headline whether a story's text, or only its numbers, should be left out of the
 * index. Leading marks are dropped first, then the feed's repeat marks are tried, and only then is
 * a prefix removed and the skip lists consulted. That order matters: "REPEATING: " is also a
 * prefix, and removing it earlier would hide the repeat.
 */
#include "ingest/parse/headline_check.h"

#include <algorithm>

#include "ingest/feeds.h"
#include "ingest/skip_lists.h"
#include "platform/host/ascii.h"

namespace karvelon {
namespace {

struct Repeat_Mark {
  Feed_Set feeds;
  std::string_view text;
  bool any_case;
};

constexpr std::array<Repeat_Mark, 3> REPEAT_MARKS{{
    {{24}, "RPT:", true},
    {ANGLE_BRACKET_FEEDS, "RPT -", false},
    {{8, 53}, "REPEATING:", false},
}};

// The lists see a headline without the first of these that it begins with. '#' is any digit.
constexpr std::array<std::string_view, 7> PREFIXES{
    "ADD #: ", "ADD: ", "REPEATING: ", "CORRECTION: ", "CORRECTION - ", "RPTG: ", "RPTG:"};

bool Is_Repeat(std::string_view headline, u8 feed) {
  return std::ranges::any_of(REPEAT_MARKS, [&](const Repeat_Mark& mark) {
    return mark.feeds.Has(feed) && (mark.any_case ? Starts_With_Nocase(headline, mark.text)
                                                  : headline.starts_with(mark.text));
  });
}

std::string_view Without_Prefix(std::string_view headline) {
  const auto fits = [](char c, char pattern) {
    // Only the headline's letter is raised, so the prefixes must be written in capitals. "Add 3:
    // Oil" becomes "Oil", but "ADD 12: Oil" stays whole because '#' stands for one digit.
    return pattern == '#' ? Is_Digit(c) : To_Upper(c) == pattern;
  };
  for (const std::string_view prefix : PREFIXES) {
    if (std::ranges::equal(headline.substr(0, prefix.size()), prefix, fits)) {
      return headline.substr(prefix.size());
    }
  }
  return headline;
}

}  // namespace

Headline_Finding Check_Skip_Headline(std::string_view headline, u8 feed, u32 date) {
  // A headline of nothing but these marks becomes empty.
  headline.remove_prefix(std::min(headline.find_first_not_of("@*"), headline.size()));
  if (Is_Repeat(headline, feed)) return Headline_Finding::Skip_Text;

  headline = Without_Prefix(headline);
  const bool is_old = Cutoff_Skip_On && date <= Cutoff_Date;
  if ((is_old && Matches_At_Word(Skip_Txtc_Hdl, headline)) ||
      Matches_At_Word(Skip_Text_Hdl, headline)) {
    return Headline_Finding::Skip_Text;
  }
  // Tried last, so a headline on both kinds of list gives Skip_Text.
  return Matches_Up_To_Word(Skip_Num_Hdl, headline) ? Headline_Finding::Skip_Numbers
                                                    : Headline_Finding::None;
}

}  // namespace karvelon

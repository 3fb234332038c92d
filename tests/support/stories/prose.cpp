/*
 * Builds headlines and bodies by filling patterns with words drawn from a Dice. A pattern is
 * picked evenly from its table, then Filled_In goes through it from left to right and each
 * placeholder except the company makes its own draw. Everything comes from the one engine in the
 * Dice, so the text hangs on the seed and on the order of draws: a draw added or moved changes
 * what is made after it.
 */
#include "support/stories/prose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/host/ascii.h"
#include "support/stories/vocabulary.h"

namespace karvelon::test {
namespace {

constexpr size_t LINE_WIDTH = 64;
constexpr u32 NAMES = 40000;

// In a pattern, %C is the story's company, %N some other name, %# a number, %a an adjective, %n and
// %p a noun and its plural, and %v and %d a verb and its past.
constexpr std::array HEADLINES{
    "%C %d %a %n",    "%C to %v %n %p",        "%C sees %a %n in %N",
    "%N %p %v %C %n", "%C and %N %v %a %n %n", "%a %p %d at %C",
};

// Dice::Any takes a remainder by the size of the table, so one more sentence here changes which
// ones a seed picks.
constexpr std::array SENTENCES{
    "%C said it %d the %a %n after its %p %d by %# pct in the %a quarter of the year.",
    "The %n of %N has %d a %a %n with %C, which will %v %p for about %# mln dlrs.",
    "%p said that the %a %n would %v the %n, but they did not %v any %a %p this week.",
    "A spokesman for %C %d to %v the %n and said the %n was %d on the %a %n of %p.",
    "Under the %n, the company is to %v %# %a %p from %N before the end of next month.",
    "\"We %v that the %n will be %a,\" %N told a %n of %p and %p in %N.",
    "The %a %n rose to %# from %# a year earlier, while %p of %a %p were %d.",
    "It also %d %a %p, although some %p still %v the %n because of the %a %n.",
    "%C, which %d its %n last year, may now %v more than %# of the %p that it has %d.",
    "There was no %a %n between the two %p, according to a %n %d by the %n today.",
};

// In "company" the last vowel looked for is at 4 and size - 2 is 5, so the y counts as following a
// consonant; in "survey" both are 4.
bool Ends_In_Consonant_And_Y(std::string_view word) {
  return word.ends_with('y') && word.find_last_of("aeou") != word.size() - 2;
}

std::string Inflected(std::string_view word, char ending) {
  std::string form(word);
  const bool hisses = word.ends_with('s') || word.ends_with('x') || word.ends_with("ch");
  if (Ends_In_Consonant_And_Y(word)) {
    form.replace(form.size() - 1, 1, "ie");
  } else if (word == "plan") {
    form += "ne";
  } else if (ending == 's' ? hisses : !word.ends_with('e')) {
    // So "loss" becomes "losses" and "report" becomes "reported", while "increase" takes the bare
    // letter in both forms.
    form += 'e';
  }
  return form + ending;
}

std::string Word_For(char kind, Dice& dice, const std::string& company) {
  const Vocabulary& words = English();
  switch (kind) {
    case 'C': return company;
    case 'N': return Made_Up_Name(dice.Rank(NAMES));
    case '#': return std::to_string(2 + dice.Rank(5000));
    case 'a': return std::string(dice.Favourite(words.adjectives));
    case 'n': return std::string(dice.Favourite(words.nouns));
    case 'p': return Inflected(dice.Favourite(words.nouns), 's');
    case 'v': return std::string(dice.Favourite(words.verbs));
    default: return Inflected(dice.Favourite(words.verbs), 'd');
  }
}

std::string Filled_In(std::string_view pattern, Dice& dice, const std::string& company) {
  std::string text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%') {
      // The index steps over the letter here, so no pattern may end in a bare %.
      text += Word_For(pattern[++i], dice, company);
    } else {
      text += pattern[i];
    }
  }
  text.front() = To_Upper(text.front());
  return text;
}

std::string Paragraph(std::string_view text) {
  // With the blank put before the first word this makes an indent of four.
  std::string lines = "   ";
  size_t column = lines.size();
  for (const std::string_view word : Split_At_Blanks(text)) {
    // From column 58 a word of five letters still fits, as 58 + 1 + 5 = 64; one of six begins the
    // next line.
    const bool fits = column + 1 + word.size() <= LINE_WIDTH;
    lines.append(fits ? " " : "\r\n").append(word);
    column = (fits ? column + 1 : 0) + word.size();
  }
  return lines + "\r\n";
}

}  // namespace

// The fraction is at least 0 and below 1, so the power lies between 1 and just under limit + 1,
// and the rank between 0 and limit - 1. For a limit of 40000 a fraction of 0.5 gives 200, thus
// rank 199: half of the draws fall on the first 200 ranks.
u32 Dice::Rank(size_t limit) {
  const double fraction = std::ldexp(static_cast<double>(engine_()), -32);
  return static_cast<u32>(std::pow(static_cast<double>(limit + 1), fraction)) - 1;
}

std::string Capitals(std::string text) {
  for (char& c : text) c = To_Upper(c);
  return text;
}

std::string Make_Headline(Dice& dice, const std::string& company) {
  return Capitals(Filled_In(dice.Any(HEADLINES), dice, company));
}

std::string Make_Body(Dice& dice, const std::string& company, u32 sentences) {
  std::string body;
  std::string text;
  for (u32 left = sentences; left > 0; --left) {
    text.append(Filled_In(dice.Any(SENTENCES), dice, company)).append(" ");
    // The last sentence closes its paragraph without a draw, so no text is left over.
    if (left == 1 || dice.Percent(60)) body += Paragraph(std::exchange(text, {}));
  }
  return body;
}

}  // namespace karvelon::test

/*
 * Decides whether a word goes into the index, and under what. Classify_Word first drops fragments
 * and noise as written, then stems the word and compares the stem with two lists: stop words are
 * dropped, function words get a fixed number, and the rest is ordinary. Is_Fragment is the one
 * test that looks at the neighbouring characters. Is_Number_Word is a separate filter that the
 * caller applies. Nothing here keeps state.
 */
#include "ingest/words/classify.h"

#include <optional>

#include "ingest/words/stem.h"

namespace karvelon {
namespace {

constexpr size_t LONGEST_INDEXED_NUMBER = 5;

// What stands before the apostrophe of a negation.
constexpr auto Contraction_Heads = std::to_array<std::string_view>(
    {"AIN", "AREN", "CAN", "COULDN", "DIDN", "DOESN", "DON", "HADN", "HASN", "HAVEN", "ISN",
     "SHOULDN", "WASN", "WEREN", "WON", "WOULDN"});

// Classify_Word looks up stems, so an entry must have the form that Stem_Word gives, or it will
// never match.
constexpr auto Stop_Words = std::to_array<std::string_view>({
    "A",    "AM",    "AND", "ARE",    "BE",    "BEEN",  "BUT",   "BY",    "COULD", "DID",
    "DO",   "DOES",  "HAD", "HAS",    "HAVE",  "HE",    "HER",   "HIM",   "HIS",   "I",
    "IF",   "IS",    "IT",  "ITS",    "MAYBE", "OR",    "OUR",   "S",     "SAID",  "SAY",
    "SAYS", "SHALL", "SHE", "SHOULD", "THE",   "THEIR", "THEM",  "THERE", "THESE", "THEY",
    "THIS", "THOSE", "TO",  "WAS",    "WE",    "WERE",  "WOULD", "YOU",   "YOUR",
});

// Word k of this list is stored under the number CORE_WORDS + k: add at the end, and never sort.
constexpr auto Function_Words = std::to_array<std::string_view>({
    "ABOUT",   "AFTER",  "ALL",     "ALSO",  "AN",    "ANOTHER", "ANY",     "AS",      "AT",
    "BECAUSE", "BEFORE", "BETWEEN", "BOTH",  "FOR",   "FROM",    "HOW",     "HOWEVER", "IN",
    "INTO",    "MANY",   "MUCH",    "OF",    "ON",    "ONLY",    "ONTO",    "SEVERAL", "SINCE",
    "SO",      "SOME",   "SUCH",    "THAN",  "THAT",  "THEN",    "THROUGH", "VERY",    "WHAT",
    "WHEN",    "WHERE",  "WHETHER", "WHICH", "WHILE", "WHO",     "WHY",     "WITH",    "CAN",
    "JUST",    "NOW",    "UNDER",   "WELL",
});

// The place matters for Function_Words, where it makes the word's number: ALL is at 2 and gets
// CORE_WORDS + 2. The word must not be empty, because its first character is read.
std::optional<size_t> Place_In(std::span<const std::string_view> list, std::string_view word) {
  for (size_t k = 0; k < list.size(); ++k) {
    if (list[k].front() == word.front() && list[k] == word) return k;
  }
  return std::nullopt;
}

bool All_Digits(std::string_view text) { return std::ranges::all_of(text, Is_Digit); }

// The S behind an apostrophe is not tested here, as it is among the Stop_Words.
bool Is_Contraction_Tail(std::string_view word) {
  return Equal_Nocase(word, "T") || Equal_Nocase(word, "RE") || Equal_Nocase(word, "LL");
}

// For a word that begins with a digit: the 50 of 1.50, the 500M of 1,500M, the 30AM of 10:30AM.
bool Is_Piece_Of_Figure(std::string_view word, char before, char after) {
  if (before == '.' || before == '$') return true;
  if (before == ',' && To_Upper(word.back()) == 'M') return true;
  // In 10:30AM the word behind the colon is 30AM: its second character is a digit, and AM follows
  // at index 2.
  if (before == ':' && word.size() > 2 && Is_Digit(word[1])) {
    const std::string_view half = word.substr(2, 2);
    if (Equal_Nocase(half, "AM") || Equal_Nocase(half, "PM")) return true;
  }
  // Both the 1 and the 500 of 1,500 are dropped, but a word with a letter in it, such as 12A, is
  // not dropped by this test.
  return (before == ',' || after == '.' || after == ',') && All_Digits(word);
}

// Words that tell nothing wherever they stand: very short and very long numbers, version marks.
bool Is_Noise(std::string_view word) {
  if (Is_Digit(word.front())) {
    // 12 and 199500 are noise, while 747, 12345 and 1A are kept.
    return word.size() > LONGEST_INDEXED_NUMBER || (word.size() <= 2 && All_Digits(word));
  }
  // A V and exactly four digits, so V1995 is noise and V100 is not.
  const bool version =
      word.size() == 5 && To_Upper(word.front()) == 'V' && All_Digits(word.substr(1));
  return version || word == "&";
}

}  // namespace

bool Is_Fragment(std::string_view word, char before, char after) {
  if (Is_Digit(word.front())) return Is_Piece_Of_Figure(word, before, after);
  if (before == '\'' && Is_Contraction_Tail(word)) return true;
  // Of DON'T, the DON is dropped here and the T by the test above. CAN is a function word on its
  // own, but is dropped from CAN'T.
  if (after == '\'') return Place_In(Contraction_Heads, Stem_Word(Upper_Case(word))).has_value();
  // These labels count in capitals only; "Subject:" is indexed.
  return after == ':' && (word == "SUBJECT" || word == "TICKER");
}

Word_Class Classify_Word(std::string_view word, char before, char after) {
  // The empty word must be caught first, since both tests after it read the first character.
  if (word.empty() || Is_Fragment(word, before, after) || Is_Noise(word)) {
    return {Word_Class::Not_Indexed};
  }
  const Word stem = Stem_Word(Upper_Case(word));
  if (Place_In(Stop_Words, stem)) return {Word_Class::Not_Indexed};
  if (const auto k = Place_In(Function_Words, stem)) {
    return {.kind = Word_Class::Function_Word, .code = static_cast<u16>(CORE_WORDS + *k)};
  }
  return {.kind = Word_Class::Ordinary, .stem = stem};
}

bool Is_Number_Word(std::string_view word, Number_Filter filter) {
  if (filter == Number_Filter::Off || std::ranges::none_of(word, Is_Digit)) return false;
  if (word == "1st" || word == "2nd" || word == "3rd" || word == "4th") return false;
  // With any filter but All, a capital can save a word: F16 stays and 5th goes.
  if (filter == Number_Filter::All || std::ranges::none_of(word, Is_Upper)) return true;
  // A single capital does not make a name of a longer figure, such as 1995A.
  return word.size() >= 4 && All_Digits(word.substr(0, word.size() - 1));
}

}  // namespace karvelon

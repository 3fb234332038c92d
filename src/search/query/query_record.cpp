/*
 * Checks the keyword part of a compiled query before its indexes are followed, and finds the text
 * of a literal. Has_Sound_Keywords limits the record's counts first, because the check of a
 * literal relies on them. Literal_Text checks nothing itself, so it needs a literal term of a
 * sound record.
 */
#include "search/query/query_record.h"

#include <algorithm>

namespace karvelon {
namespace {

// Undoes Literal_Term: -1 gives 0, and -2 gives 1.
constexpr int Literal_Number(i16 term) { return -(term + 1); }

bool Is_Sound_Term(const QUERY& query, i16 term) {
  if (!Is_Literal(term)) return term < CORE_CODES;
  const int literal = Literal_Number(term);
  return literal < query.lit_words && query.lit_end[literal] <= query.lit_end[literal + 1] &&
         query.lit_end[literal + 1] <= LITERAL_TEXT_SIZE;
}

bool Is_Sound_Group(const QUERY& query, size_t group) {
  const auto [first_term, terms] = query.group_terms[group];
  const auto [first_phrase, phrases] = query.group_phrases[group];
  // The sums have to be in range before Phrases_Of_Group cuts its span from them.
  if (first_term + terms > MAX_TERMS || first_phrase + phrases > MAX_PHRASES) return false;
  return std::ranges::all_of(Phrases_Of_Group(query, group), [](QUERY_PHRASE phrase) {
    // Phrase terms run downwards, so a phrase that starts at index 2 has room for three words at
    // most.
    return phrase.words == 0 ||
           (phrase.first_term < MAX_TERMS && phrase.words <= phrase.first_term + 1);
  });
}

}  // namespace

bool Has_Sound_Keywords(const QUERY& query) {
  if (query.terms == 0 || query.groups == 0 || query.groups > MAX_GROUPS) return false;
  // The first group is what keeps the negated ones within the pack's stories.
  if (query.lit_words > MAX_LITERALS || query.negated[0] != 0) return false;
  for (size_t index = 0; index < MAX_TERMS; ++index) {
    if (!Is_Sound_Term(query, query.term[index])) return false;
  }
  for (size_t group = 0; group < query.groups; ++group) {
    if (!Is_Sound_Group(query, group)) return false;
  }
  return true;
}

std::string_view Literal_Text(const QUERY& query, i16 term) {
  const int literal = Literal_Number(term);
  const char* const text = query.lit_text.data();
  return {text + query.lit_end[literal], text + query.lit_end[literal + 1]};
}

}  // namespace karvelon

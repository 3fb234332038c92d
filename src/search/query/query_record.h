// Reading the keyword part of a compiled query.
#pragma once

#include <string_view>

#include "format/records/query.h"

namespace karvelon {

inline void Init_Query(QUERY& query) { query = QUERY{}; }

// A term is the code of a core or function word, or it names one of the query's literal words.
constexpr bool Is_Literal(i16 term) { return term < 0; }
constexpr i16 Literal_Term(int literal) { return static_cast<i16>(-(literal + 1)); }

// Plain terms fill the record's array from one end, and phrase terms from the other.
inline bool Is_Term_In_Use(const QUERY& query, int index) {
  return index < query.terms - query.phrase_terms || index >= MAX_TERMS - query.phrase_terms;
}

// Whether there is a keyword part, and every count and index in it stays within the record. A
// record may come from a file, so ask this before following any of them.
bool Has_Sound_Keywords(const QUERY& query);

// The stemmed and coded word that a literal term names.
std::string_view Literal_Text(const QUERY& query, i16 term);

inline std::span<const QUERY_PHRASE> Phrases_Of_Group(const QUERY& query, size_t group) {
  const auto [first, count] = query.group_phrases[group];
  return std::span(query.phrase).subspan(first, count);
}

}  // namespace karvelon

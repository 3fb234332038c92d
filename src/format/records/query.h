// A compiled query, as "query.dat" holds it.
#pragma once

#include <array>

#include "format/limits.h"

namespace karvelon {

enum Query_Clause : u8 {
  CLAUSE_KEY = 0x01,
  CLAUSE_SYM = 0x02,
  CLAUSE_SUBJ = 0x04,
  CLAUSE_DATE = 0x08,
  CLAUSE_SRC = 0x10,
  CLAUSE_TYP = 0x20,
  CLAUSE_NPK = 0x40,
  CLAUSE_NC_NL = 0x80,
};

constexpr u16 TYPE_TEMPORARY = 1;  // the one value of TYP

constexpr u8 MAX_GROUPS = 4;
constexpr u8 MAX_TERMS = 80;
constexpr u8 MAX_PHRASES = 40;
constexpr u8 MAX_LITERALS = 60;
constexpr u8 LITERAL_TEXT_SIZE = 240;

struct QUERY_PHRASE {
  u8 first_term;  // word i of the phrase is term[first_term - i]
  u8 words;
};

struct GROUP_PHRASES {
  u8 first_phrase;
  u8 phrases;
};

struct GROUP_TERMS {
  u8 first_term;
  u8 terms;
};

// The keywords are an AND of groups, each an OR of terms and phrases.
struct [[gnu::packed]] QUERY {
  u8 clauses;
  std::array<u8, MAX_GROUPS> negated;
  u16 lit_words;
  u16 lit_bytes;
  u16 groups;
  u16 terms;
  u16 phrase_terms;
  u16 phrases;
  // A word code, or -(k + 1) for literal k. Plain terms fill it upwards, phrase terms downwards.
  // This and lit_end lie at odd offsets, where a std::array could not be used.
  i16 term[MAX_TERMS];
  std::array<u8, MAX_PHRASES> phrase_span;  // words of the phrase, skipped ones included
  std::array<u8, MAX_TERMS> term_pos;       // a phrase term's place among those
  std::array<QUERY_PHRASE, MAX_PHRASES> phrase;
  std::array<GROUP_PHRASES, MAX_GROUPS> group_phrases;
  std::array<GROUP_TERMS, MAX_GROUPS> group_terms;
  u16 lit_end[MAX_LITERALS + 1];  // literal k is lit_text from lit_end[k] to lit_end[k + 1]
  std::array<char, LITERAL_TEXT_SIZE + 1> lit_text;
  u32 date_from;
  u32 date_to;
  u32 symbol;
  u16 subj_hi;   // in the loaded subject coding; also the value of NL
  u16 subj_lo;   // also the value of SRC, TYP, NPK and NC
  u16 bsubj_hi;  // in the built-in coding
  u16 bsubj_lo;
};
static_assert(sizeof(QUERY) == 776);
static_assert(offsetof(QUERY, term) == 0x011 && offsetof(QUERY, phrase) == 0x129);
static_assert(offsetof(QUERY, lit_end) == 0x189 && offsetof(QUERY, date_from) == 0x2F4);

}  // namespace karvelon

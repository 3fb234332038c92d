// The same searches in the open database and in SQLite.
#pragma once

#include <array>

#include "ratios/measure.h"
#include "ratios/sqlite_store.h"

namespace karvelon::bench {

// A query in both languages, as formats that take two words.
struct Query_Kind {
  const char* name;
  const char* ours;
  const char* theirs;
};

constexpr std::array<Query_Kind, 3> QUERY_KINDS{{
    {"word", "KEY=(%s)", R"("%s")"},
    {"AND", "KEY=(%s + %s)", R"("%s" AND "%s")"},
    {"phrase", R"(KEY=("%s %s"))", R"("%s %s")"},
}};

struct Word_Pair {
  std::string first;
  std::string second;
};

// Neighbouring words from stories throughout, so common words are asked for as often as they occur.
// Those that the library leaves out of its index, and which would cost it nothing, are not chosen.
std::vector<Word_Pair> Choose_Word_Pairs(std::span<const test::Story> stories, size_t count);

struct Query_Figures {
  Medians seconds;  // over the queries, each from its text to its number of stories
  size_t our_hits = 0;
  size_t their_hits = 0;  // not quite the same, since the stemmers differ
};

Query_Figures Compare_Queries(const Query_Kind& kind, std::span<const Word_Pair> pairs, int rounds,
                              Sqlite_Store& sqlite);

}  // namespace karvelon::bench

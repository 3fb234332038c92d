/*
 * Draws pairs of neighbouring words from the stories and times the same queries on them in the
 * open database and in SQLite. Compare_Queries makes a trial for each side, which fills the words
 * into that side's format, times each query alone and adds up its hits. Side_By_Side then
 * alternates the trials. The database must be open, and the SQLite store prepared for queries,
 * before the comparison starts.
 */
#include "ratios/queries.h"

#include <random>
#include <stdexcept>

#include "ingest/words/classify.h"
#include "search/evaluate/eval_query.h"
#include "search/evaluate/select_packs.h"
#include "search/query/clauses.h"
#include "storage/status.h"

namespace karvelon::bench {
namespace {

bool Is_Plain(const Text_Word& word) {
  return word.length <= MAX_WORD_LENGTH && word.before == ' ' && word.after == ' ' &&
         std::ranges::all_of(word.Text(), Is_Letter) &&
         Classify_Word(word.Text(), ' ', ' ').kind == Word_Class::Ordinary;
}

std::vector<Word_Pair> Word_Pairs_In(std::string_view text) {
  std::vector<Word_Pair> pairs;
  for (Text_Word word = Next_Word(text); word.length != 0; word = Next_Word(word.Rest())) {
    // The loop moves on by one word, so pairs overlap: "oil prices rise" can give oil with prices
    // and prices with rise. A word that is not plain spoils both pairs it belongs to.
    const Text_Word next = Next_Word(word.Rest());
    if (!Is_Plain(word) || !Is_Plain(next)) continue;
    pairs.push_back({std::string(word.Text()), std::string(next.Text())});
  }
  return pairs;
}

std::string Query_Text(std::string format, const Word_Pair& pair) {
  constexpr std::string_view MARK = "%s";
  // Each word takes the first mark still left. For oil and prices, "KEY=(%s + %s)" becomes
  // "KEY=(oil + prices)", while "KEY=(%s)" uses oil and ignores the second word.
  for (const std::string& word : {pair.first, pair.second}) {
    if (const size_t at = format.find(MARK); at != format.npos) {
      format.replace(at, MARK.size(), word);
    }
  }
  return format;
}

size_t Count_In_Ring(const std::string& text) {
  QUERY query;
  if (Compile_Query(text, 0, query) != DB_OK) throw std::runtime_error("cannot compile " + text);
  PACK_BMS packs;
  packs.fill(0xFF);
  Select_Packs(query, packs);
  size_t count = 0;
  Bms_For_Each(packs, [&](u16 pack) {
    // Made afresh for each pack, so that no pack starts from the stories another one left.
    STORY_BMS stories = Bms_Range(0, MAX_STORIES - 1);
    count += Eval_Query(pack, query, stories);
  });
  return count;
}

}  // namespace

std::vector<Word_Pair> Choose_Word_Pairs(std::span<const test::Story> stories, size_t count) {
  // The default seed makes the same stories give the same pairs in every run. There must be at
  // least one story.
  std::minstd_rand random;
  std::vector<Word_Pair> chosen;
  for (size_t i = 0; i < count; ++i) {
    const std::vector<Word_Pair> pairs = Word_Pairs_In(stories[random() % stories.size()].body);
    // A story without a plain pair is passed over and not replaced, so fewer than `count` pairs
    // may come back.
    if (!pairs.empty()) chosen.push_back(pairs[random() % pairs.size()]);
  }
  if (chosen.empty()) throw std::runtime_error("the stories have no words to search for");
  return chosen;
}

Query_Figures Compare_Queries(const Query_Kind& kind, std::span<const Word_Pair> pairs, int rounds,
                              Sqlite_Store& sqlite) {
  // Each side goes through all the queries, so that none finds its last answer in a cache.
  const auto trial = [pairs](const char* format, size_t& hits, auto count_of) -> Trial {
    // The trial outlives this call, so it keeps copies of all but `hits`, which refers to the
    // caller's figures.
    return [=, &hits] {
      // Starting again each round leaves the hits of one round, not the sum of them all.
      hits = 0;
      std::vector<double> times;
      for (const Word_Pair& pair : pairs) {
        const std::string text = Query_Text(format, pair);
        times.push_back(Seconds_For([&] { hits += count_of(text); }));
      }
      return Median(times);
    };
  };
  const auto count_in_sqlite = [&](const std::string& text) { return sqlite.Count_Matches(text); };

  Query_Figures figures{};
  figures.seconds = Side_By_Side(rounds, trial(kind.ours, figures.our_hits, Count_In_Ring),
                                 trial(kind.theirs, figures.their_hits, count_in_sqlite));
  return figures;
}

}  // namespace karvelon::bench

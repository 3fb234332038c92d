/*
 * Makes random queries, each paired with a predicate that tells from a story's own words and
 * fields whether it should be found. Add() splits a story's text into words and numbers their
 * stems; the entries kept by pack then serve both as the source of what is asked for and as what
 * the predicates read. Stories must be added before Random_Query() is called, since it draws from
 * them until a clause comes about. Some predicates keep a pointer to the Plain_Scan and look at
 * its pack counts only when asked.
 */
#include "search/plain_scan.h"

#include <set>

#include "ingest/terms/symbol_code.h"
#include "ingest/words/classify.h"
#include "platform/host/console.h"
#include "storage/story_store.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "support/installation/dictionaries.h"
#include "support/stories/vocabulary.h"

namespace karvelon::test {
namespace {

using Entry = Plain_Scan::Entry;
using Question = Plain_Scan::Question;

// What a mnemonic finds in packs of either format.
struct Subject_Case {
  const char* mnemonic;
  const char* in_old_packs;
  const char* in_new_packs;
};
constexpr std::array<Subject_Case, 6> SUBJECTS{{{"OIL", "OIL", "OIL"},
                                                {"ERNS", "ERNS", "ERNS"},
                                                {"JAPN", "JAPN", "JAPN"},
                                                {"EURO", "", "GERM FRAN"},
                                                {"EURP", "GERM FRAN", ""},
                                                {"NOAM", "CAN NY TX", ""}}};

Question Either(const Question& a, const Question& b) {
  return {a.text + " " + b.text, [=](const Entry& e) { return a.is_met(e) || b.is_met(e); }};
}

// Only the joint " - " turns b around, so that a story must fail it; " + " and a plain blank both
// ask for a and b. The lambda holds copies of both questions, so the result outlives its
// arguments.
Question Both(const Question& a, const std::string& joint, const Question& b) {
  const bool wanted = joint != " - ";
  return {a.text + joint + b.text,
          [=](const Entry& e) { return a.is_met(e) && b.is_met(e) == wanted; }};
}

Question Dates(u32 from, u32 to) {
  return {Format("DATE=(%u-%u)", from, to),
          [=](const Entry& e) { return from <= e.story.time.Date() && e.story.time.Date() <= to; }};
}

Question Symbol(std::string_view ticker) {
  return {"SYM=(" + std::string(ticker) + ")", [code = Encode_Symbol(ticker)](const Entry& e) {
            return std::ranges::count(Split_At_Blanks(e.story.tickers), code, Encode_Symbol) > 0;
          }};
}

Question Subject(Subject_Case subject) {
  return {Format("SUBJ=(%s)", subject.mnemonic), [=](const Entry& e) {
            const bool old = Pack_Hdrs[e.id.pack].format == OLD_PACK_FORMAT;
            const Word_List sought =
                Split_At_Blanks(old ? subject.in_old_packs : subject.in_new_packs);
            const Word_List named = Split_At_Blanks(e.story.subjects);
            return std::ranges::find_first_of(named, sought) != named.end();
          }};
}

}  // namespace

int Plain_Scan::Stem_Number(std::string_view word, char before, char after) {
  const Word_Class found = Classify_Word(word, before, after);
  if (found.kind == Word_Class::Not_Indexed) return 0;
  const bool ordinary = found.kind == Word_Class::Ordinary;
  const std::string key = ordinary ? std::string(found.stem) : "#" + std::to_string(found.code);
  // The next free number is the size of stem_kinds_, which starts with an entry for 0. Each new
  // key must therefore add exactly one kind below, or later numbers would point at the wrong kind.
  // A known key keeps its number.
  const auto [place, is_new] = stem_numbers_.emplace(key, stem_kinds_.size());
  if (is_new && !ordinary) stem_kinds_.push_back(FUNCTION_WORD);
  if (is_new && ordinary) stem_kinds_.push_back(Sample_Core_Number(word) ? CORE_WORD : OTHER_WORD);
  return place->second;
}

void Plain_Scan::Add(const Story& story, STORY_ID id) {
  Pack& pack = packs_.at(id.pack);
  // Drops the counts with the entries, so that Rare_Words() judges by the pack's present stories;
  // the stem numbers are shared by the packs and stay.
  if (id.story == 0) pack = {};
  Entry& entry = pack.entries.emplace_back(Entry{story, id});
  const std::string text = story.headline + "\r\n" + story.body;
  for (Text_Word word = Next_Word(text); word.length != 0; word = Next_Word(word.Rest())) {
    entry.written.emplace_back(word.Text());
    entry.stems.push_back(Stem_Number(word.Text(), word.before, word.after));
    ++pack.occurrences[entry.stems.back()];
  }
}

const Entry& Plain_Scan::Random_Story(Dice& dice) const {
  for (;;) {
    const Pack& pack = dice.Any(packs_);
    if (!pack.entries.empty()) return dice.Any(pack.entries);
  }
}

// One word, or a phrase, out of some story. One phrase in three is a near miss.
Question Plain_Scan::Random_Words(Dice& dice, size_t length) const {
  for (;;) {
    const Entry& source = Random_Story(dice);
    const size_t gap = dice.Percent(33) ? 1 : 0;
    if (source.stems.size() <= length + gap) continue;
    // With 10 words, a length of 3 and a gap of 1, the start is one of 0 to 6; from 6, the words
    // taken are 6, 7 and 9. The test above keeps this unsigned difference from wrapping around.
    const size_t start = dice.Below(source.stems.size() - length - gap + 1);
    std::string text;
    std::vector<int> stems;
    for (size_t i = 0; i < length; ++i) {
      const size_t place = start + i + (i + 1 == length ? gap : 0);
      stems.push_back(source.stems[place]);
      text += (stems.back() == 0 ? "the" : source.written[place]) + " ";
    }
    // A phrase needs two indexed words, and a single word must be one itself. This also leaves
    // something in `stems` for the loop below that drops the zeros at its end.
    if (length - std::ranges::count(stems, 0) < std::min<size_t>(length, 2)) continue;
    // Common words would crowd out the names, which take the longer ways through the dictionaries.
    if (length == 1 && stem_kinds_[stems[0]] != OTHER_WORD && dice.Percent(90)) continue;

    // A word that is not indexed needs a place before the others, but none behind them.
    while (stems.back() == 0) stems.pop_back();
    return {length == 1 ? text : '"' + text + '"', [=](const Entry& e) {
              const auto fits = [](int stem, int sought) { return sought == 0 || stem == sought; };
              return !std::ranges::search(e.stems, stems, fits).empty();
            }};
  }
}

Question Plain_Scan::Random_Keywords(Dice& dice) const {
  const auto term = [&] { return Random_Words(dice, dice.Percent(50) ? 1 : 2 + dice.Rank(7)); };
  const auto group = [&] {
    Question any = term();
    for (u32 more = dice.Rank(3); more > 0; --more) any = Either(any, term());
    return any;
  };
  // Groups are joined from left to right, and a minus takes away a whole group: "a b + c - d" asks
  // for a or b, and c, and not d.
  Question all = group();
  for (u32 more = dice.Rank(4); more > 0; --more) {
    const std::string joint = dice.Percent(50) ? " + " : " - ";
    all = Both(all, joint, group());
  }
  return {"KEY=(" + all.text + ")", all.is_met};
}

int Plain_Scan::Core_Density(const Entry& entry) const {
  std::array<u16, 2> offsets{};
  if (Read_Story_Offsets(entry.id.pack, entry.id.story, offsets) != 0) return -1;
  const auto hits =
      std::ranges::count(entry.stems, CORE_WORD, [&](int stem) { return stem_kinds_[stem]; });
  // Offsets wrap at 65536: from 65000 to 500 is 1036, which makes a divisor of 1036 / 512 + 1 = 3,
  // and 7 hits then give a density of 2.
  return static_cast<int>(hits / ((offsets[1] + 65536 - offsets[0]) % 65536 / 512 + 1));
}

int Plain_Scan::Rare_Words(const Entry& entry) const {
  // The limit is one lower in the current pack. As the counts grow with each story added, a word
  // can stop being rare, so the answer holds only for the moment of asking.
  const int most = entry.id.pack == CURPACK.cur_packid ? 4 : 5;
  std::set<int> rare;
  for (const int stem : entry.stems) {
    if (stem_kinds_[stem] == OTHER_WORD && packs_[entry.id.pack].occurrences.at(stem) <= most) {
      rare.insert(stem);
    }
  }
  return static_cast<int>(rare.size());
}

Question Plain_Scan::Random_Subject_Clause(Dice& dice) const {
  const int figure = 1 + static_cast<int>(dice.Below(4));
  switch (dice.Below(8)) {
    case 0:
      return {"SUBJ=(SRC=ab)",
              [](const Entry& e) { return e.story.feed == 5 || e.story.feed == PLAIN_FEED; }};
    case 1: return {"SUBJ=(TYP=01)", [](const Entry& e) { return e.story.temporary; }};
    case 2:
      return {Format("SUBJ=(NC=%03d)", figure * 10),
              [=, this](const Entry& e) { return Core_Density(e) > figure * 10; }};
    case 3:
      return {Format("SUBJ=(NL=%03d)", figure),
              [=, this](const Entry& e) { return Rare_Words(e) > figure; }};
    default: return Subject(dice.Any(SUBJECTS));
  }
}

Question Plain_Scan::Random_Query(Dice& dice) const {
  std::vector<Question> clauses;
  while (clauses.empty()) {
    const Story& story = Random_Story(dice).story;
    if (dice.Percent(15)) {
      // With a story dated 100, the range starts at 99, 100 or 101 and ends at most two later, so
      // it sometimes misses the story it came from.
      const u32 from = story.time.Date() - 1 + dice.Below(3);
      clauses.push_back(Dates(from, from + dice.Below(3)));
    }
    if (dice.Percent(25) && !story.tickers.empty()) {
      clauses.push_back(Symbol(Split_At_Blanks(story.tickers).back()));
    }
    if (dice.Percent(20)) clauses.push_back(Random_Subject_Clause(dice));
    if (dice.Percent(55)) clauses.push_back(Random_Keywords(dice));
  }
  // Between clauses a blank means that both must be met, whereas within a KEY clause it means
  // either.
  Question query = clauses.front();
  for (const Question& clause : std::span(clauses).subspan(1)) query = Both(query, " ", clause);
  return query;
}

}  // namespace karvelon::test

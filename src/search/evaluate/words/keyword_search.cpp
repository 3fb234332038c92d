#include "search/evaluate/words/keyword_search.h"

#include "search/evaluate/words/phrase.h"
#include "search/evaluate/words/word_lookup.h"
#include "search/query/query_record.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

int Mark_Stories(const Pack_Word& word, STORY_BMS& stories) {
  // In a closed pack, a core word's run counts only as far as it is in order.
  const bool ends_at_disorder = word.index == Word_Index::Core && word.pack != CURPACK.cur_packid;
  Occurrence_Reader reader(word, Occurrence_Reader::STORIES_ONLY);
  u16 previous = 0;
  while (reader.Next()) {
    for (const u16 story : reader.Stories()) {
      if (story < previous && ends_at_disorder) return DB_OK;
      Bms_Set(stories, story);
      previous = story;
    }
  }
  return reader.Status();
}

STORY_BMS Stories_With_Word(const std::optional<Pack_Word>& word) {
  STORY_BMS stories{};
  return word && Mark_Stories(*word, stories) == DB_OK ? stories : STORY_BMS{};
}

// The pack's word for each term of a query, at the term's index.
using Term_Words = std::array<Pack_Word, MAX_TERMS>;

int Core_Terms(u16 pack, const QUERY& query, Term_Words& words) {
  std::array<std::optional<u16>, MAX_TERMS> codes;
  for (int index = 0; index < MAX_TERMS; ++index) {
    if (Is_Term_In_Use(query, index) && !Is_Literal(query.term[index])) {
      codes[index] = query.term[index];
    }
  }
  return Core_Word_Records(pack, codes, words);
}

int Literal_Terms(u16 pack, const QUERY& query, Term_Words& words) {
  std::array<Text_Key, MAX_TERMS> texts;
  for (int index = 0; index < MAX_TERMS; ++index) {
    if (Is_Literal(query.term[index])) texts[index] = Literal_Text(query, query.term[index]);
  }
  Term_Words found;
  if (const int rc = Literal_Word_Records(pack, texts, found)) return rc;
  for (int index = 0; index < MAX_TERMS; ++index) {
    if (texts[index]) words[index] = found[index];
  }
  return DB_OK;
}

// Only the stories that are still `possible`, and not found yet, are examined.
int Add_Phrase(const QUERY& query, const Term_Words& words, QUERY_PHRASE phrase, STORY_BMS possible,
               STORY_BMS& found) {
  std::array<Phrase_Word, MAX_TERMS> members;
  for (size_t i = 0; i < phrase.words; ++i) {
    const size_t index = phrase.first_term - i;
    members[i] = {words[index], query.term_pos[index]};
  }
  Bms_And_Not(possible, found);
  return Match_Phrase(std::span(members).first(phrase.words), possible, found);
}

int Apply_Group(const QUERY& query, const Term_Words& words, size_t group, STORY_BMS& stories) {
  STORY_BMS found{};
  const auto [first_term, terms] = query.group_terms[group];
  for (const Pack_Word& word : std::span(words).subspan(first_term, terms)) {
    if (const int rc = Mark_Stories(word, found)) return rc;
  }
  // A phrase whose postings cannot be read adds nothing, and costs the others nothing. Short of
  // memory, the search finds nothing, as it does wherever else that happens.
  for (const QUERY_PHRASE phrase : Phrases_Of_Group(query, group)) {
    const int rc = Add_Phrase(query, words, phrase, stories, found);
    if (rc != DB_OK && rc != DB_READ_FAILED) return rc;
  }
  query.negated[group] != 0 ? Bms_And_Not(stories, found) : Bms_And(stories, found);
  return DB_OK;
}

}  // namespace

STORY_BMS Eval_Keywords_In_Pack(u16 pack, const QUERY& query) {
  if (Pack_Hdrs[pack].stor == 0 || !Has_Sound_Keywords(query)) return {};
  Term_Words words;
  if (Core_Terms(pack, query, words) != DB_OK) return {};
  if (Literal_Terms(pack, query, words) != DB_OK) return {};

  STORY_BMS stories = Bms_Range(0, MAX_STORIES - 1);
  for (size_t group = 0; group < query.groups && !Bms_Is_Empty(stories); ++group) {
    if (Apply_Group(query, words, group, stories) != DB_OK) return {};
  }
  return stories;
}

STORY_BMS Core_Word_Stories_Cur(u16 code) {
  return Stories_With_Word(Core_Word_Record(code, CURPACK.cur_packid));
}

STORY_BMS Literal_Word_Stories_Cur(std::string_view text) {
  return Stories_With_Word(Literal_Word_Record_Cur(text));
}

}  // namespace karvelon

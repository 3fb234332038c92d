/*
 * Walks through a story's words and records each indexable one with its position in the current
 * pack. The ticker scanner sees a word first and may hide it or extend it to a whole ticker.
 * Index_Word then filters it and files it under a core number or as an occurrence of its coded
 * stem. The feed, the number filter and the skipping flags come from the story state, which must
 * be set before the walk begins.
 */
#include "ingest/words/body_index.h"

#include "format/records/story.h"
#include "ingest/terms/symbol_index.h"
#include "ingest/words/classify.h"
#include "ingest/words/coding.h"
#include "ingest/words/core_dict.h"
#include "ingest/words/stem.h"
#include "ingest/words/text_tickers.h"
#include "ingest/words/trailer_lines.h"
#include "ingest/words/word_index.h"
#include "ingest/words/word_memo.h"
#include "storage/status.h"

namespace karvelon {
namespace {

constexpr u16 FIRST_STPA_LINE = 2;
constexpr u16 LAST_STPA_LINE = 7;

// What a word can be instead of a word number.
constexpr u16 NOT_INDEXED = CORE_CODES;
constexpr u16 NOT_CORE = CORE_CODES + 1;

struct Word_Note {
  u16 number;       // depends on the core dictionary alone, and so holds for the whole run
  Known_Head head;  // of a word that is NOT_CORE
};

// By the word as written.
Word_Memo<Word_Note> Known_Words;

// Blanks stand in for the neighbours, so the result depends on the spelling alone and can be
// remembered. Index_Word tests the real neighbours itself.
u16 Word_Number(std::string_view word) {
  const Word_Class found = Classify_Word(word, ' ', ' ');
  if (found.kind == Word_Class::Not_Indexed) return NOT_INDEXED;
  if (found.kind == Word_Class::Function_Word) return found.code;
  return Find_Core_Word(Encode_Word(found.stem)).value_or(NOT_CORE);
}

// `spelling` is the word itself, or the ticker that begins with it.
int Index_Word(const Text_Word& word, std::string_view spelling, u16 position) {
  if (Is_Number_Word(word.Text(), Number_Filter_Mode)) return DB_OK;
  if (Is_Fragment(spelling, word.before, word.after)) return DB_OK;

  // The tests above depend on the filter mode and the neighbours, so they must stay ahead of the
  // memo.
  auto& [number, head] = Known_Words.Recall(spelling, [spelling] {
    return Word_Note{Word_Number(spelling), {}};
  });
  if (number == NOT_INDEXED) return DB_OK;
  if (number != NOT_CORE) return Add_Core_Word_Ref(number, position);
  // The remembered head spares a repeated word the stemming and coding below. An empty result
  // means that the full way has to be taken.
  if (const auto rc = Repeat_Word_Occurrence(head, position)) return *rc;
  const Word coded = Encode_Word(Stem_Word(Upper_Case(spelling)));
  return Add_Word_Occurrence(coded, position, word.Text(), &head);
}

bool Is_Skipped_Line(const Text_Word& first_word, u16 line) {
  return Stop_Indexing || Is_Trailer_Line(first_word.onward, first_word.before) ||
         (Stpa_Flag && line >= FIRST_STPA_LINE && line <= LAST_STPA_LINE);
}

}  // namespace

int Index_Story_Words(std::string_view text) {
  Ticker_Scanner tickers(Story_Feed_Id);
  u16 position = 0;
  u16 line = 0;
  bool skipping_line = false;
  char previous = '\0';

  for (Text_Word word = Next_Word(Up_To_Nul(text)); word.length != 0;
       previous = word.after, word = Next_Word(word.Rest()), ++position) {
    if (word.length > MAX_WORD_LENGTH) continue;
    if (word.new_line) {
      tickers.Start_Line();
      // Lines are counted at the words that begin them, so blank lines do not count.
      ++line;
      if (position != 0) skipping_line = Is_Skipped_Line(word, line);
    }
    if (skipping_line) continue;

    const auto [hidden, symbol] = tickers.Scan(word, previous);
    if (!symbol.empty() && Intl_Tickers_On) {
      if (const int rc = Add_Story_Ticker(Upper_Case(symbol), Story_Feed_Id)) return rc;
    }
    // Tested after the ticker is added, since a hidden word can still belong to one.
    if (hidden) continue;
    if (const int rc = Index_Word(word, symbol.empty() ? word.Text() : symbol, position)) return rc;
  }
  return DB_OK;
}

}  // namespace karvelon

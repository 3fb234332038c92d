/*
 * Turns a word list into the keyword part of a QUERY in one pass. Compile_Keywords blanks
 * punctuation in its own copy and cuts that at spaces and apostrophes; each token goes through
 * Take_Token to Take_Word, which ends in Add_Term unless the word is dropped. Plain terms fill the
 * term array upwards from index 0, phrase terms downwards from the top. The record must be clear
 * at the start, since counts and first offsets build on its zeros, and a failure may leave it half
 * filled.
 */
#include "search/query/keywords.h"

#include <limits>
#include <optional>

#include "ingest/process_story.h"
#include "ingest/words/classify.h"
#include "ingest/words/coding.h"
#include "ingest/words/core_dict.h"
#include "search/query/query_record.h"
#include "storage/status.h"

namespace karvelon {
namespace {

constexpr char QUOTE = '"';
constexpr char APOSTROPHE = '\'';
constexpr std::string_view TOKEN_ENDS = " '";

// Within quotes punctuation separates words as it does in a story; outside there may be none.
bool Blank_Punctuation(std::span<char> list) {
  bool quoted = false;
  for (char& c : list) {
    if (c == QUOTE) quoted = !quoted;
    if (c == QUOTE || c == ' ' || Is_Word_Char(c)) continue;
    if (!quoted && c != '+' && c != '-') return false;
    if (quoted && c != APOSTROPHE) c = ' ';
  }
  return true;
}

// Builds the record token by token; each step tells whether the list is still valid. Until the end,
// `groups` and `phrases` are the numbers of the open group and the open phrase.
class Keyword_Compiler {
 public:
  explicit Keyword_Compiler(QUERY& query) : query_(query) {}

  bool Take_Token(std::string_view token, char before, char after) {
    // Only a sign standing alone counts: +GOLD is a single token and opens no group.
    if (token == "+" || token == "-") return Open_Group(token == "-");

    const bool opens = !in_phrase_ && token.starts_with(QUOTE);
    if (opens) token.remove_prefix(1);
    // Tested after the opening quote is gone, so a quote standing alone opens a phrase without
    // also closing it.
    const bool closes = (in_phrase_ || opens) && token.ends_with(QUOTE);
    if (closes) token.remove_suffix(1);
    if (token.find(QUOTE) != std::string_view::npos) return false;

    // One word in quotes is no phrase, and the gap before the apostrophe of ROCK 'N' is no word.
    if (opens && !closes && !Open_Phrase()) return false;
    if (!token.empty() && !Take_Word(token, before, after)) return false;
    if (closes && !opens) Close_Phrase();
    return true;
  }

  // Turns the number of the last group into a count: GOLD + MINE ends in group 1 and stores 2. An
  // unclosed quote, a trailing sign or a list without an indexed word is refused.
  bool Finish() {
    if (query_.terms == 0 || in_phrase_ || Group_Is_Empty()) return false;
    ++query_.groups;
    return Check_Phrases(query_) == DB_OK;
  }

 private:
  u8 Plain_Terms() const { return query_.terms - query_.phrase_terms; }
  u8 Next_Phrase_Term() const { return MAX_TERMS - 1 - query_.phrase_terms; }

  bool Group_Is_Empty() const {
    return query_.group_terms[query_.groups].terms == 0 &&
           query_.group_phrases[query_.groups].phrases == 0;
  }

  // Refuses a sign that begins the list or follows another. A group whose plain words were all
  // dropped counts as empty too.
  bool Open_Group(bool negated) {
    if (Group_Is_Empty() || query_.groups + 1 == MAX_GROUPS) return false;
    const u16 group = ++query_.groups;
    query_.negated[group] = negated ? 1 : 0;
    query_.group_terms[group].first_term = Plain_Terms();
    query_.group_phrases[group].first_phrase = query_.phrases;
    return true;
  }

  // The phrase's words run downwards from `first_term`: a first phrase of two terms takes
  // MAX_TERMS - 1 and MAX_TERMS - 2, and the next one starts at MAX_TERMS - 3.
  bool Open_Phrase() {
    if (query_.phrases == MAX_PHRASES) return false;
    query_.phrase[query_.phrases].first_term = Next_Phrase_Term();
    in_phrase_ = true;
    return true;
  }

  void Close_Phrase() {
    ++query_.group_phrases[query_.groups].phrases;
    ++query_.phrases;
    in_phrase_ = false;
  }

  bool Take_Word(std::string_view written, char before, char after) {
    if (written.size() > MAX_WORD_LENGTH) return false;
    if (in_phrase_) {
      // Counted before the word is classified, so that a dropped word still takes a place. If the
      // middle word of three is not indexed, the others get positions 0 and 2.
      u8& span = query_.phrase_span[query_.phrases];
      if (span == std::numeric_limits<u8>::max()) return false;
      ++span;
    }
    const Word_Class word = Classify_Word(written, before, after);
    if (word.kind == Word_Class::Not_Indexed) return true;
    if (word.kind == Word_Class::Function_Word) return Add_Term(static_cast<i16>(word.code));
    if (!Index_Numbers_On && Is_Number_Word(written, Number_Filter::Without_Capital)) return true;

    const Word coded = Encode_Word(word.stem);
    const std::optional<u16> core_word = Find_Core_Word(coded);
    return core_word ? Add_Term(static_cast<i16>(*core_word)) : Add_Literal(coded);
  }

  // Literals lie end to end, number n between lit_end[n] and lit_end[n + 1]. Words of 3 and 4
  // bytes make lit_end 0, 3, 7, and their terms are -1 and -2.
  bool Add_Literal(std::string_view coded) {
    if (query_.lit_words == MAX_LITERALS || query_.lit_bytes + coded.size() > LITERAL_TEXT_SIZE) {
      return false;
    }
    std::ranges::copy(coded, query_.lit_text.begin() + query_.lit_bytes);
    query_.lit_bytes += coded.size();
    const u16 literal = query_.lit_words++;
    query_.lit_end[literal + 1] = query_.lit_bytes;
    return Add_Term(Literal_Term(literal));
  }

  bool Add_Term(i16 term) {
    // Limiting the total is enough to keep the two ends of the array from meeting.
    if (query_.terms == MAX_TERMS) return false;
    if (in_phrase_) {
      query_.term[Next_Phrase_Term()] = term;
      query_.term_pos[Next_Phrase_Term()] = query_.phrase_span[query_.phrases] - 1;
      ++query_.phrase[query_.phrases].words;
      ++query_.phrase_terms;
    } else {
      query_.term[Plain_Terms()] = term;
      ++query_.group_terms[query_.groups].terms;
    }
    ++query_.terms;
    return true;
  }

  QUERY& query_;
  bool in_phrase_ = false;
};

}  // namespace

int Compile_Keywords(std::string_view list, QUERY& query) {
  if (list.size() > MAX_KEYWORD_TEXT) return DB_FAILED;
  std::array<char, MAX_KEYWORD_TEXT + 1> buffer{};
  std::ranges::copy(list, buffer.begin());
  buffer[list.size()] = ' ';  // ends the last token like any other
  if (!Blank_Punctuation(std::span(buffer).first(list.size()))) return DB_FAILED;

  Keyword_Compiler compiler(query);
  char before = ' ';
  for (std::string_view rest(buffer.data(), list.size() + 1); !rest.empty();) {
    // The added space makes sure that an end is found, so `length` is never npos.
    const size_t length = rest.find_first_of(TOKEN_ENDS);
    if (!rest.starts_with(' ')) {
      if (!compiler.Take_Token(rest.substr(0, length), before, rest[length])) return DB_FAILED;
      before = rest[length];
    }
    rest.remove_prefix(length + 1);
  }
  return compiler.Finish() ? DB_OK : DB_FAILED;
}

int Check_Phrases(const QUERY& query) {
  for (size_t phrase = 0; phrase < query.phrases; ++phrase) {
    // `words` counts the terms kept, the span also the words dropped: two words of which one was
    // dropped give 1 and 2, and fail.
    if (query.phrase[phrase].words <= 1 && query.phrase_span[phrase] > 1) return DB_FAILED;
  }
  return DB_OK;
}

}  // namespace karvelon

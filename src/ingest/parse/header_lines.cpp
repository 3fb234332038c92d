#include "ingest/parse/header_lines.h"

#include "format/records/story.h"
#include "ingest/story_state.h"
#include "ingest/terms/subject_index.h"
#include "ingest/terms/subject_tables.h"
#include "ingest/terms/symbol_index.h"
#include "ingest/words/word.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"

namespace karvelon {
namespace {

constexpr size_t MAX_LINE_LENGTH = 120;

// What stands between the blank behind the label and the end of the last whole word.
std::string_view Tokens_Of(std::string_view line, std::string_view label) {
  line = line.substr(0, MAX_LINE_LENGTH);
  // A word with nothing behind it may have been cut.
  while (!line.empty() && Is_Word_Char(line.back())) line.remove_suffix(1);
  while (!line.empty() && !Is_Word_Char(line.back())) line.remove_suffix(1);
  return Up_To_Nul(line.substr(std::min(label.size() + 1, line.size())));
}

// Tries the blank-separated tokens in turn, up to the first that passes.
bool Any_Token(std::string_view text, auto test) {
  for (size_t start = text.find_first_not_of(' '); start != std::string_view::npos;) {
    const size_t end = text.find(' ', start);
    if (test(text.substr(start, end - start))) return true;
    start = text.find_first_not_of(' ', end);
  }
  return false;
}

}  // namespace

int Parse_Ticker_Line(std::string_view line) {
  const auto refused = [](auto token) { return Add_Story_Ticker(token, Story_Feed_Id) < 0; };
  return Any_Token(Tokens_Of(line, TICKER_LABEL), refused) ? DB_PACK_FULL : DB_OK;
}

int Parse_Subject_Line(std::string_view line) {
  Clear_Category_Counters();
  const auto refused = [](auto token) { return Add_Story_Subject(token) < 0; };
  if (Any_Token(Tokens_Of(line, SUBJECT_LABEL), refused)) return DB_PACK_FULL;
  return Finish_Story_Subjects() < 0 ? DB_PACK_FULL : DB_OK;
}

Header_Terms Count_Header_Terms() {
  const PACK_HDR& hdr = *CURPACK.cur_hdr;
  return {.subj_refs = hdr.subj, .sym_refs = hdr.syms, .local_syms = hdr.lsym};
}

void Forget_Header_Terms(Header_Terms before) {
  Forget_Symbols(before.sym_refs, before.local_syms);
  Forget_Subj_Refs(before.subj_refs);
}

bool Subject_Text_Has(std::string_view mnemonic) {
  return Any_Token(Subject_Text, [&](auto token) { return token == mnemonic; });
}

}  // namespace karvelon

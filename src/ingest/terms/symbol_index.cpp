/*
 * Turns ticker tokens into symbol numbers and enters the story being stored under them in the
 * current pack. Add_Story_Ticker normalises and codes a token, prefers the global dictionary,
 * falls back to the pack's local symbols, and then adds a reference. References and local symbols
 * are kept alike: an array in order of arrival, a parallel array of tree links, and a count in the
 * pack header. A new entry goes to the end and is then hung on its tree, so that Forget_Symbols
 * can cut both back to earlier counts.
 */
#include "ingest/terms/symbol_index.h"

#include "ingest/feeds.h"
#include "ingest/story_state.h"
#include "ingest/words/word.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

constexpr size_t MAX_TICKER_LENGTH = MAX_SYMBOL_LENGTH + 2;  // with "." and an exchange letter

// These feeds put categories into their ticker lines.
constexpr Feed_Set STOP_WORD_FEEDS{5, 22, 24, 29};
constexpr auto Ticker_Stop_Words = std::to_array<std::string_view>(
    {"CANDA", "MARKT", "EUROP", "FREST", "MDEST", "LABOR", "TAXES", "FORGN", "WNEWS", "JAPAN"});

// A space from Map_Exchange_Code means no letter, and the symbol stays bare. If the exchange maps
// to L, "abc" becomes "ABC.L".
Word With_Exchange(std::string_view symbol, std::string_view exchange, u8 feed) {
  Word ticker = Upper_Case(symbol);
  if (const char letter = Map_Exchange_Code(feed, exchange); letter != ' ') {
    ticker.Append('.');
    ticker.Append(letter);
  }
  return ticker;
}

// A token of the two parts `left`.`right`, as the feed means it.
Word International_Ticker(std::string_view left, std::string_view right, u8 feed) {
  if (right.empty() || right.size() > MAX_SYMBOL_LENGTH || left.size() > MAX_SYMBOL_LENGTH) {
    return {};
  }
  if (ANGLE_BRACKET_FEEDS.Has(feed)) {
    return right.size() <= MAX_EXCHANGE_SUFFIX ? With_Exchange(left, right, feed) : Word();
  }
  if (!EXCHANGE_PREFIX_FEEDS.Has(feed)) return Upper_Case(left);
  // The longer part is the symbol here. "N.ABC" is ABC on exchange N, "ABC.N" is plain ABC, and
  // both "NY.ABC" and "ABC.NY" are ignored.
  if (right.size() > left.size()) {
    return left.size() == 1 ? With_Exchange(right, left, feed) : Word();
  }
  return right.size() == 1 ? Upper_Case(left) : Word();
}

// The form in which a token is coded and listed; empty for one that is to be ignored.
Word Normalise_Ticker(std::string_view token, u8 feed) {
  if (const size_t dot = token.find('.'); Intl_Tickers_On && dot != token.npos) {
    return International_Ticker(token.substr(0, dot), token.substr(dot + 1), feed);
  }
  // The comparison is exact, so the token must already be in upper case to match, as it is when
  // Index_Story_Words passes it.
  const bool stop_word = STOP_WORD_FEEDS.Has(feed) &&
                         std::ranges::find(Ticker_Stop_Words, token) != Ticker_Stop_Words.end();
  return stop_word || token.size() > MAX_TICKER_LENGTH ? Word() : Upper_Case(token);
}

Tree Sym_Ref_Tree() { return Pack_Tree(CURPACK.sym_links, CURPACK.cur_hdr->syms); }

// The place holds either the index found or the spot where Attach hangs a new code, so use it
// before the tree changes again.
Tree::Place Seek_Local_Symbol(u32 code) {
  return Pack_Tree(CURPACK.lsym_links, CURPACK.cur_hdr->lsym).Seek([code](u16 k) {
    return code <=> CURPACK.lsym_codes[k];
  });
}

}  // namespace

int Add_Story_Ticker(std::string_view token, u8 feed) {
  const Word ticker = Normalise_Ticker(token, feed);
  const u32 code = Encode_Symbol(ticker);
  if (code == 0) return DB_OK;

  const std::optional<u16> global = Find_Global_Symbol(code);
  const int local = global ? 0 : Add_Local_Symbol(code);
  // Indices start at 0, so a negative value can only be an error code.
  if (local < 0) return local;

  const int rc = Add_Symbol_Story(global ? static_cast<i16>(*global) : Local_Symbol_Number(local));
  // A ticker repeated within a story gives ALREADY_INDEXED, so it is listed once and is no error
  // to the caller.
  if (rc == DB_OK) List_Term(Ticker_Text, ticker);
  return rc == ALREADY_INDEXED ? DB_OK : rc;
}

int Add_Symbol_Story(i16 symbol) {
  u16& count = CURPACK.cur_hdr->syms;
  if (count >= MAX_SYM_REFS) return DB_PACK_FULL;

  const SYM_REF ref{symbol, CURPACK.cur_hdr->stor};
  const auto place = Sym_Ref_Tree().Seek([ref](u16 i) { return ref <=> CURPACK.sym_refs[i]; });
  if (place.found) return ALREADY_INDEXED;

  // Entry and empty links are written before Attach makes them reachable; count++ hands over the
  // new index and raises the header's count.
  CURPACK.sym_refs[count] = ref;
  CURPACK.sym_links[count] = {};
  place.Attach(count++);
  return DB_OK;
}

int Add_Local_Symbol(u32 code) {
  const Tree::Place place = Seek_Local_Symbol(code);
  if (place.found) return *place.found;

  u16& count = CURPACK.cur_hdr->lsym;
  if (count >= MAX_LOCAL_SYMS) return DB_PACK_FULL;
  CURPACK.lsym_codes[count] = code;
  CURPACK.lsym_links[count] = {};
  place.Attach(count++);
  // The count is already raised here, so the new index is count - 1. The code in the last place
  // can still be found later, through place.found.
  return count == MAX_LOCAL_SYMS ? DB_PACK_FULL : count - 1;
}

void Forget_Symbols(u16 refs, u16 locals) {
  const auto forget = [](u16, std::optional<u16>) {};
  Unhang_Newest(CURPACK.sym_refs, CURPACK.sym_links, CURPACK.cur_hdr->syms, refs, forget);
  Unhang_Newest(CURPACK.lsym_codes, CURPACK.lsym_links, CURPACK.cur_hdr->lsym, locals, forget);
}

std::optional<u16> Find_Global_Symbol(u32 code) {
  return Gsym_Tree().Find([code](u16 slot) { return code <=> GDICT.gsym_keys[slot]; });
}

std::optional<u16> Find_Local_Symbol_Cur(u32 code) { return Seek_Local_Symbol(code).found; }

std::optional<u16> Find_Local_Symbol_In_Pack(u16 pack, u32 code) {
  // A closed pack is searched by halving, which needs its codes in ascending order. The current
  // pack's codes stand in order of arrival and are ordered by their tree alone.
  const auto codes = std::span(Local_Sym_Tabs[pack]).first(Pack_Hdrs[pack].lsym);
  const auto found = std::ranges::lower_bound(codes, code);
  if (found == codes.end() || *found != code) return std::nullopt;
  return static_cast<u16>(found - codes.begin());
}

std::optional<u16> Find_Symnum_Cur(i16 symbol) {
  // Searches by symbol alone in a tree ordered by whole references, which works only while SYM_REF
  // compares its symbol before its story.
  return Sym_Ref_Tree().Find([symbol](u16 i) { return symbol <=> CURPACK.sym_refs[i].symbol; });
}

}  // namespace karvelon

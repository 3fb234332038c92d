/*
 * Compiles a search text into a QUERY, one clause of the form NAME=(value) at a time. Take_Clauses
 * cuts clauses off the front until the text is used up, and Take_Clause hands each value to the
 * function for its name, which sets a flag and the fields that go with it. The first failure ends
 * the parse. Since several kinds of SUBJ value share `subj_lo` and `subj_hi`, Compile_Query checks
 * those fields once more after the last clause.
 */
#include "search/query/clauses.h"

#include <optional>

#include "format/short_text.h"
#include "ingest/terms/subject_tables.h"
#include "ingest/terms/symbol_code.h"
#include "platform/shared_segments.h"
#include "search/query/keywords.h"
#include "search/query/query_record.h"
#include "storage/files/config.h"
#include "storage/status.h"
#include "storage/tables/users.h"

namespace karvelon {
namespace {

constexpr size_t DATE_DIGITS = 8;
constexpr size_t SETTING_LENGTH = 6;  // a shorter SUBJ value is a mnemonic

// Both ends are included.
struct Code_Range {
  u16 lo = NONE;
  u16 hi = NONE;
  bool operator==(const Code_Range&) const = default;
};
constexpr Code_Range NO_CODES{};

// In the built-in coding North America takes in the United States, whose codes follow its own.
constexpr Code_Range NORTH_AMERICA{16200, 16299};
constexpr u16 LAST_USA_CODE = 16399;

// The codes that a subject covers, and NO_CODES for no subject. Nothing when they are too large.
std::optional<Code_Range> Codes_Of(const Subject* subject) {
  if (subject == nullptr) return NO_CODES;
  const std::string_view key = subject->key;
  u32 lo = Leading_Number(key);
  u32 hi = lo;
  for (size_t i = key.find('?'); i < key.size() && key[i] == '?' && hi < SUBJECT_CODES; ++i) {
    lo = lo * 10;
    hi = hi * 10 + 9;
  }
  if (hi >= SUBJECT_CODES) return std::nullopt;
  return Code_Range{static_cast<u16>(lo), static_cast<u16>(hi)};
}

// Looks the mnemonic up twice, by its new name among the loaded subjects and by its old name among
// the built-in ones, since the two codings have their own code fields. One match is enough; the
// other pair of fields is then NO_CODES.
bool Compile_Mnemonic(std::string_view mnemonic, bool use_aliases, QUERY& query) {
  const std::string_view new_name = use_aliases ? Rename_Old_To_New(mnemonic) : mnemonic;
  const std::string_view old_name = use_aliases ? Rename_New_To_Old(mnemonic) : mnemonic;
  const Subject* const in_loaded = Find_Subject(new_name, Subject_Table::Loaded);
  // With aliases on, a mnemonic that the loaded table lacks and that has no older name is not
  // looked for in the built-in table, so the clause fails.
  const bool withdrawn = use_aliases && in_loaded == nullptr && old_name == mnemonic;
  const Subject* const in_builtin =
      withdrawn ? nullptr : Find_Subject(old_name, Subject_Table::Builtin);

  const auto loaded = Codes_Of(in_loaded);
  const auto builtin = Codes_Of(in_builtin);
  if (!loaded || !builtin) return false;
  query.clauses |= CLAUSE_SUBJ;
  query.subj_lo = loaded->lo;
  query.subj_hi = loaded->hi;
  query.bsubj_lo = builtin->lo;
  // Widens 16200-16299 to 16200-16399, so that the United States is found as well.
  query.bsubj_hi = builtin == NORTH_AMERICA ? LAST_USA_CODE : builtin->hi;
  return in_loaded != nullptr || in_builtin != nullptr;
}

// FEED_CODES when no name begins so.
u16 First_Feed_Named(std::string_view letters) {
  const auto named = [&](std::string_view name) { return Starts_With_Nocase(name, letters); };
  return std::ranges::find_if(Feed_Code_Names, named) - Feed_Code_Names.begin();
}

bool Compile_Setting(std::string_view setting, QUERY& query) {
  // Without a '=' find() gives npos, and npos + 1 wraps to 0. The name is then empty and matches
  // no setting.
  const std::string_view name = setting.substr(0, setting.find('=') + 1);
  const std::string_view value = setting.substr(name.size());
  const u16 number = name == "SRC=" ? First_Feed_Named(value) : Leading_Number(value);
  // Sets the flag and field even for an invalid value; Compile_Query clears the flags after a
  // failure. NC and NL share one flag but fill different fields, so a text can give both in
  // separate clauses.
  const auto set = [&](Query_Clause clause, bool valid) {
    query.clauses |= clause;
    if (name == "NL=") {
      query.subj_hi = number;
    } else {
      query.subj_lo = number;
    }
    return valid;
  };
  if (name == "SRC=") return set(CLAUSE_SRC, number < FEED_CODES);
  if (name == "TYP=") return set(CLAUSE_TYP, number == TYPE_TEMPORARY);
  if (name == "NPK=") return set(CLAUSE_NPK, number < npacks);
  return (name == "NC=" || name == "NL=") && set(CLAUSE_NC_NL, number != 0);
}

bool Compile_Subject(std::string_view written, u16 user, QUERY& query) {
  if (written.size() > SETTING_LENGTH) return false;
  Short_Text<SETTING_LENGTH> value;
  for (const char c : written) value.Append(To_Upper(c));
  // The length alone decides: NPK=07 is a setting, while NPK=7 has five characters and is looked
  // up as a mnemonic.
  if (value.size() == SETTING_LENGTH) return Compile_Setting(value, query);
  return Compile_Mnemonic(value, user < MAX_USERS && Bms_Test(Subject_Alias_Users, user), query);
}

bool Compile_Dates(std::string_view value, QUERY& query) {
  // Exactly 8 + 1 + 8 = 17 characters, with the hyphen at index 8. The two ends are compared as
  // plain numbers and may be equal.
  if (value.size() != DATE_DIGITS + 1 + DATE_DIGITS || value[DATE_DIGITS] != '-') return false;
  query.clauses |= CLAUSE_DATE;
  query.date_from = Leading_Number(value.substr(0, DATE_DIGITS));
  query.date_to = Leading_Number(value.substr(DATE_DIGITS + 1));
  return query.date_from != 0 && query.date_from <= query.date_to;
}

bool Compile_Symbol(std::string_view value, QUERY& query) {
  query.clauses |= CLAUSE_SYM;
  query.symbol = Encode_Symbol(value);
  return query.symbol != 0;
}

bool Compile_Key(std::string_view value, QUERY& query) {
  // A second KEY clause is an error, whereas a later DATE or SYM clause replaces the earlier one's
  // fields.
  if ((query.clauses & CLAUSE_KEY) != 0) return false;
  query.clauses |= CLAUSE_KEY;
  return Compile_Keywords(value, query) == DB_OK;
}

void Skip_To(std::string_view& text, size_t position) {
  // The clamp lets a failed find() mean "to the end"; remove_prefix with npos would be undefined.
  text.remove_prefix(std::min(position, text.size()));
}

// Compiles the clause at the start of the text, and takes it off.
bool Take_Clause(std::string_view& text, u16 user, QUERY& query) {
  const size_t open = text.find('(');
  // If there is no '(', this search starts at npos and fails as well, so the one test below covers
  // both brackets.
  const size_t close = text.find(')', open);
  if (close == std::string_view::npos) return false;
  // Name and value are views of the characters themselves and stay valid when `text` is shortened.
  const std::string_view name = text.substr(0, open);
  const std::string_view value = text.substr(open + 1, close - open - 1);
  // Whatever clings to the end of a SYM clause is ignored.
  Skip_To(text, name == "SYM=" ? text.find(' ', close) : close + 1);

  if (name == "DATE=") return Compile_Dates(value, query);
  if (name == "SYM=") return Compile_Symbol(value, query);
  if (name == "SUBJ=") return Compile_Subject(value, user, query);
  return name == "KEY=" && Compile_Key(value, query);
}

bool Take_Clauses(std::string_view text, u16 user, QUERY& query) {
  for (;;) {
    // Trailing spaces leave nothing, which counts as success, and so does a text without any
    // clause.
    Skip_To(text, text.find_first_not_of(' '));
    if (text.empty()) return true;
    if (!Take_Clause(text, user, query)) return false;
  }
}

// A later SUBJ clause overwrites the field in which NPK keeps its pack and SRC its feed.
bool Shared_Field_Fits(const QUERY& query) {
  // Compile_Setting checked each number as it was written; this checks what is left in the field
  // after all clauses.
  return ((query.clauses & CLAUSE_NPK) == 0 || query.subj_lo < npacks) &&
         ((query.clauses & CLAUSE_SRC) == 0 || query.subj_lo < FEED_CODES);
}

}  // namespace

int Compile_Query(std::string_view text, u16 user, QUERY& query) {
  Init_Query(query);
  if (Take_Clauses(text, user, query) && Shared_Field_Fits(query)) return DB_OK;
  // Takes back the flags of the clauses compiled before the failure, so the query does not pass
  // for a shorter valid one.
  query.clauses = 0;
  return DB_FAILED;
}

}  // namespace karvelon

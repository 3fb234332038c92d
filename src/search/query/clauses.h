// The query language: a line of clauses, all of which a story has to meet.
//
//   DATE=(19950102-19950106)  it arrived on one of these days
//   SYM=(IBM)                 it carries the ticker symbol
//   KEY=(GOLD - MINE)         its words match the list; see keywords.h
//   SUBJ=(EURO)               it has the subject, or one within that category
//   SUBJ=(SRC=XY)             it comes from a feed whose name begins so
//   SUBJ=(TYP=01)             it is a temporary story
//   SUBJ=(NPK=07)             it lies in that pack
//   SUBJ=(NC=040)             it has more core words than that for each 512 stored bytes
//   SUBJ=(NL=010)             it has more rare words than that
//
// Only KEY may not be repeated. All SUBJ forms share two fields of the record, which keep what the
// last of them wrote.
#pragma once

#include <string_view>

#include "format/records/query.h"

namespace karvelon {

// Compiles a text on behalf of `user`. It reads only tables that are fixed once the database is
// open. Gives DB_FAILED, and a record without clauses, for a text that is not a valid query.
[[nodiscard]] int Compile_Query(std::string_view text, u16 user, QUERY& query);

}  // namespace karvelon

// The subject translation tables, "SUBJXnnn.LST" in the home directory. Table 0 maps keys to the
// current mnemonics; a further table would map those to one feed's own words.
//
//   !number_elements=2
//   !fixed_size=5
//   !version=3.01
//   ; Table 0 must be in the order of its mnemonics.
//   166??=AFRC
//   16604=ALGE  anything behind a blank is a remark
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ingest/terms/subject.h"

namespace karvelon {

struct XLAT_TABLE {
  enum State { Ready, Load_On_Demand, Load_Failed };

  State state = Ready;
  std::unique_ptr<const std::string> data;  // the file, into which all the views point
  u16 number_elements = 0;                  // as announced, then as found
  u16 fixed_size = 0;                       // of a key
  u16 max_var_size = 0;                     // the longest value
  std::array<u8, 4> link{};                 // the tables to consult after this one; 0 for none
  std::string_view version;                 // empty when the file has none
  std::vector<Subject> records;             // a record's value is its mnemonic
};

// The library has table 0 only. It is loaded when the database is opened, and never changes.
inline std::array<XLAT_TABLE, 1> Xlat_Tables;

// What a load gives, unless it is the errno of a file that will not open or cannot be read.
constexpr int XLAT_LOADED = 0;
constexpr int XLAT_TOO_LARGE = 8;
constexpr int XLAT_NO_COUNT = 9;

[[nodiscard]] int Load_Subject_File();
// Loads table 0, and leaves the others to be loaded at their first look-up.
[[nodiscard]] int Load_Xlat_Tables(std::span<XLAT_TABLE> tables);
[[nodiscard]] int Load_Xlat_Table(std::span<XLAT_TABLE> tables, u16 n);

// Takes the table's settings from a file's text. False when its count is not near the top.
[[nodiscard]] bool Parse_Xlat_Header(std::string_view text, XLAT_TABLE& table);
// Takes up to the announced number of records from it, and tells when there are fewer.
void Build_Xlat_Records(std::string_view text, std::span<XLAT_TABLE> tables, u16 n);

// Each gives the record whose value is `word` in any case, or null.
const Subject* Find_Xlat_Record(const XLAT_TABLE& table, std::string_view word);
const Subject* Xlat_Lookup(std::string_view word, std::span<XLAT_TABLE> tables, u16 n);
// No feed has a table of its own, so only NO_XLAT_FEED, which stands for table 0, finds anything.
constexpr int NO_XLAT_FEED = -1;
const Subject* Translate_Subject(int feed, std::string_view word);

}  // namespace karvelon

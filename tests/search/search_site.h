// The installation that the tests of compiling and evaluating share, and helpers for all searches.
#pragma once

#include <gtest/gtest.h>

#include "ingest/process_story.h"
#include "platform/shared_segments.h"
#include "search/query/clauses.h"
#include "storage/status.h"
#include "support/sandbox.h"
#include "support/stories/writer.h"

namespace karvelon::test {

// A ring of three packs. Its loaded subject table gives codes that the built-in one uses for other
// subjects, so a search in the wrong coding finds wrong stories.
class Search_Site {
 public:
  explicit Search_Site(u16 max_gwords = 0, u16 max_syms = 0)
      : site_(sandbox_.Dir(),
              {.packs = 3, .backup = false, .max_gwords = max_gwords, .max_syms = max_syms}) {
    Put_File(sandbox_ / "SUBJX000.LST",
             "!number_elements=9\r\n!fixed_size=5\r\n!max_var_size=4\r\n!version=3.00.0\r\n"
             "16725=COAL\r\n13464=ERNS\r\n500?\?=EURO\r\n50002=FRAN\r\n50001=GERM\r\n"
             "655?\?=HUGE\r\n13192=JAPN\r\n55555=NEW\r\n14057=OIL\r\n");
  }

  fs::path Main() const { return site_.Main(); }

  // Opens the database in a process of its own, for the length of `body`.
  void Open(const std::function<void()>& body, Opening opening = Opening::Alone) const {
    In_Own_Process([&] {
      Open_Database(opening);
      Index_Numbers_On = true;
      Feed_Code_Names = {};
      for (const auto& [feed, name] : FEED_NAMES) Feed_Code_Names[feed] = name;
      body();
    });
  }

 private:
  // Feed 2 has no slot, and feed 8 no name.
  static constexpr std::array<std::pair<u8, const char*>, 6> FEED_NAMES{
      {{2, "AB"}, {5, "AB1"}, {7, "ab"}, {11, "CD"}, {PLAIN_FEED, "AB2"}, {101, "EF"}}};

  Sandbox sandbox_;
  Installation site_;
};

inline std::vector<int> Members(Const_Bytes set) {
  std::vector<int> members;
  Bms_For_Each(set, [&](u16 member) { members.push_back(member); });
  return members;
}

inline QUERY Compiled(const std::string& text, u16 user = 0) {
  QUERY query;
  EXPECT_EQ(Compile_Query(text, user, query), DB_OK) << text;
  return query;
}

}  // namespace karvelon::test

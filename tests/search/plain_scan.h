// A second opinion for the search engine: random queries, answered by reading the stories.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/stories/prose.h"
#include "support/stories/story.h"

namespace karvelon::test {

class Plain_Scan {
 public:
  struct Entry {
    Story story;
    STORY_ID id;
    std::vector<std::string> written = {};  // its words
    std::vector<int> stems = {};            // a number for the stem of each; 0 when not indexed
  };

  // The text of a query or of a part of one, and what that asks of a story.
  struct Question {
    std::string text;
    std::function<bool(const Entry&)> is_met;
  };

  // The first story of a pack displaces those that the pack had.
  void Add(const Story& story, STORY_ID id);
  std::span<const Entry> Stories_Of(u16 pack) const { return packs_.at(pack).entries; }

  Question Random_Query(Dice& dice) const;

 private:
  enum Stem_Kind { NOT_INDEXED, FUNCTION_WORD, CORE_WORD, OTHER_WORD };
  struct Pack {
    std::vector<Entry> entries;
    std::map<int, int> occurrences;  // by stem
  };

  int Stem_Number(std::string_view word, char before, char after);
  const Entry& Random_Story(Dice& dice) const;
  Question Random_Words(Dice& dice, size_t length) const;
  Question Random_Keywords(Dice& dice) const;
  Question Random_Subject_Clause(Dice& dice) const;
  int Core_Density(const Entry& entry) const;
  int Rare_Words(const Entry& entry) const;

  std::array<Pack, 3> packs_;
  std::map<std::string, int> stem_numbers_;
  std::vector<Stem_Kind> stem_kinds_{NOT_INDEXED};
};

}  // namespace karvelon::test

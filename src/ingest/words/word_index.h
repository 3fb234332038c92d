// The word index of the current pack, and the look-ups in the dictionaries of the words that are
// not core words. Every word here is coded. No lock is taken: only the thread that stores stories
// adds, and the roll-over gate keeps readers away from the dictionaries while they change.
#pragma once

#include <optional>
#include <string_view>

#include "platform/host/bytes.h"

namespace karvelon {

// Where a word's occurrences go, which otherwise takes a walk of two trees to find.
struct Known_Head {
  u32 generation = 0;  // of the tables in which it holds; none has 0
  u16 head = 0;
};

// Each records one occurrence in the story being stored. When it gives DB_PACK_FULL nothing has
// changed, except that the last occurrence that a word can have is still recorded.
// `written` is the word as the story has it, for the word dump.
[[nodiscard]] int Add_Core_Word_Ref(u16 code, u16 position);
[[nodiscard]] int Add_Word_Occurrence(std::string_view word, u16 position, std::string_view written,
                                      Known_Head* known = nullptr);
// The same for a word whose head Add_Word_Occurrence has left in `known`. Does and gives nothing if
// it has not, or did so in another pack.
[[nodiscard]] std::optional<int> Repeat_Word_Occurrence(Known_Head known, u16 position);

// How far the word index reaches before a story's words are indexed.
struct Word_Marks {
  u16 cwrd, cdbuf, stptb;  // core words
  u16 wrefs, gwrd, lgdbf;  // the others
  u16 lwrd, lbyte;         // the local dictionary
};
Word_Marks Count_Words();

// Takes the story being stored back out of the word index: its occurrences, and the heads, blocks
// and local words that it added since `before`. Every head that it touched has the story's
// occurrences at its end, since stories come in ascending order.
void Forget_Words(const Word_Marks& before);

// The word's slot in the current pack's local dictionary, to which it is added when new; or
// DB_PACK_FULL.
[[nodiscard]] int Add_Local_Word(std::string_view word, std::string_view written);

// The word's number in the global dictionary.
std::optional<u16> Search_Gwdict(std::string_view word);
// Its slot in the local dictionary of the current pack.
std::optional<u16> Find_Local_Word_Cur(std::string_view word);
// Its place in the sorted local dictionary of a closed pack.
std::optional<u16> Find_Local_Word_In_Pack(std::string_view word, u16 pack);

}  // namespace karvelon

/*
 * Builds the core dictionary and the subject table in memory from the vocabulary and the built-in
 * subjects. Words are coded, gathered in a sorted set and cached on first use, so a word's index
 * is its number and a binary search finds it. Choosing and looking up both go through Coded_Word
 * and so agree on the form. The writer walks the same sorted list, whose neighbours often begin
 * alike.
 */
#include "support/installation/dictionaries.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>

#include "ingest/terms/builtin_subjects.h"
#include "ingest/words/coding.h"
#include "ingest/words/stem.h"
#include "support/files.h"
#include "support/stories/vocabulary.h"

namespace karvelon::test {
namespace {

std::vector<std::string> Choose_Core_Words() {
  std::set<std::string> coded;
  const auto add = [&](std::string_view prefix, const Word_List& roots, std::string_view suffix) {
    for (std::string_view root : roots) {
      // "move" and "ing" give "moving", but "move" and "ment" keep the e. Only this copy of the
      // view shrinks, not the list.
      if (root.ends_with('e') && suffix.find_first_of("aei") == 0) root.remove_suffix(1);
      // The set counts distinct coded forms, so a form that stems to a known word takes no room,
      // and the size never passes CORE_WORDS.
      if (coded.size() == CORE_WORDS) return;
      coded.insert(Coded_Word(std::string(prefix).append(root).append(suffix)));
    }
  };

  // The stemmer does not bring every inflected form back to its root. The derived forms only fill
  // the dictionary up, but some of them are words.
  const auto& [nouns, verbs, adjectives, others] = English();
  // Plain words go in before derived ones, so it is the late derived forms that the limit cuts
  // off.
  for (const Word_List* words : {&nouns, &verbs, &adjectives, &others}) add("", *words, "");
  for (const char* suffix : {"s", "ed", "ing", "er", "ion", "ation", "ment", "able"}) {
    add("", verbs, suffix);
  }
  for (const char* suffix : {"ly", "er", "ity", "ness"}) add("", adjectives, suffix);
  add("re", verbs, "");
  add("un", adjectives, "");
  for (const char* suffix : {"s", "ed", "ing", "al", "er", "less", "ful", "ist", "ize", "ive"}) {
    add("", nouns, suffix);
  }
  // Sample_Core_Dic writes CORE_WORDS as the count, so a shorter list would contradict its header.
  if (coded.size() < CORE_WORDS) throw std::logic_error("too few words for a core dictionary");
  return {coded.begin(), coded.end()};
}

}  // namespace

std::string Coded_Word(std::string_view word) {
  std::string capitals(word);
  std::ranges::transform(capitals, capitals.begin(), [](char c) { return To_Upper(c); });
  return std::string(std::string_view(Encode_Word(Stem_Word(capitals))));
}

const std::vector<std::string>& Sample_Core_Words() {
  static const std::vector<std::string> words = Choose_Core_Words();
  return words;
}

std::optional<u16> Sample_Core_Number(std::string_view word) {
  const std::vector<std::string>& words = Sample_Core_Words();
  const std::string coded = Coded_Word(word);
  const auto found = std::ranges::lower_bound(words, coded);
  // The search gives the first word not less than the coded one, which may be a different word.
  if (found == words.end() || *found != coded) return std::nullopt;
  return found - words.begin();
}

std::string Sample_Core_Dic() {
  constexpr u16 VERSION = 4;
  constexpr size_t LEAST_SHARED = 2;
  constexpr size_t MOST_SHARED = 5;

  // Word i lies from offsets[i] to offsets[i + 1], so there is one more offset than words, and the
  // last is the length of the text.
  std::vector<u16> offsets{0};
  std::string text;
  std::string_view lender;
  for (const std::string& word : Sample_Core_Words()) {
    const size_t common = std::ranges::mismatch(word, lender).in1 - word.begin();
    // One shared byte would save nothing, as the marker costs one. With "ABCDE" as lender, "ABCXY"
    // shares 3 and becomes the byte 0xFE and "XY"; 7 shared bytes count as 5, marked 0xFC.
    if (const size_t shared = std::min(common, MOST_SHARED); shared >= LEAST_SHARED) {
      text += static_cast<char>(0x101 - shared);
      text.append(word, shared);
    } else {
      text += word;
      // Only a word stored whole lends its beginning, so rebuilding a shortened word takes the
      // last whole one and not a chain.
      lender = word;
    }
    offsets.push_back(text.size());
  }
  return Stored_Form(std::array{VERSION, CORE_WORDS, offsets.back()})
      .append(Text_Of(Bytes_Of(offsets)))
      .append(text);
}

std::string Sample_Subject_File() {
  std::string file = "!number_elements=" + std::to_string(BUILTIN_SUBJECTS.size()) +
                     "\r\n!fixed_size=5\r\n!max_var_size=4\r\n!version=3.00.0\r\n"
                     "; The sample's subjects\r\n";
  for (const Subject& subject : BUILTIN_SUBJECTS) {
    file.append(subject.key).append("=").append(subject.mnemonic).append("\r\n");
  }
  return file;
}

}  // namespace karvelon::test

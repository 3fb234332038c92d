#include "ingest/words/stem.h"

namespace karvelon {
namespace {

constexpr size_t LONGEST_UNSTEMMED = 4;

// What a rule does: it cuts an ending off, and may put another in its place.
struct Cut {
  std::string_view ending = {};  // only its length counts; "_" is one of a doubled letter
  std::string_view replacement = {};
};
constexpr Cut UNCHANGED{};

// A word whose letters are counted from its end: x[1] is the last.
struct Tail {
  std::string_view word;

  char operator[](size_t k) const { return k <= word.size() ? word[word.size() - k] : '\0'; }
  bool Is(size_t k, std::string_view letters) const {
    return letters.find((*this)[k]) != std::string_view::npos;
  }
  bool Begins(auto... prefixes) const { return (word.starts_with(prefixes) || ...); }
  bool Is_One_Of(auto... words) const { return ((word == words) || ...); }
};

// Greek plurals meet their singulars, which lose only the S: CRISES and CRISIS give CRISI.
Cut Cut_Ses(Tail x) {
  if (x.Is(4, "YE") || x.Is_One_Of("CRISES", "NEUROSES", "PSYCHOSES", "DIAGNOSES")) {
    return {"ES", "I"};
  }
  return x.Is(4, "AIOU") ? Cut{"S"} : Cut{"ES"};
}

Cut Cut_Es(Tail x) {
  switch (x[3]) {
    case 'S': return Cut_Ses(x);
    case 'X':
    case 'O': return {"ES"};
    case 'I': return {"IES", "Y"};
    case 'H': return x.Is(4, "SC") ? Cut{"ES"} : Cut{"S"};
    case 'V':
      if (x[4] == 'L') return {"VES", "F"};
      return x.Is_One_Of("WIVES", "KNIVES") ? Cut{"VES", "FE"} : Cut{"S"};
    default: return {"S"};
  }
}

Cut Cut_S(Tail x) {
  if (x.Is(2, "WS")) return UNCHANGED;
  if (x[2] == 'E') return Cut_Es(x);
  return x[2] == '\'' ? Cut{"'S"} : Cut{"S"};
}

// Whether the L at place k ends its stem, as in SIGNAL and FAIL, or has an E behind it (HANDLE).
bool Stem_Ends_In_L(Tail x, size_t k) {
  const char one_before = x[k + 1];
  const char two_before = x[k + 2];
  return two_before == 'O' || one_before == 'E' || (one_before == 'A' && x.Is(k + 2, "NTUE")) ||
         (one_before == 'I' && two_before == 'A');
}

// Whether the E of an ending ED belongs to the stem.
bool Keeps_E_Of_Ed(Tail x) {
  if (x[3] == 'L') return !Stem_Ends_In_L(x, 3);
  if (x[3] == 'G') return !(x[4] == 'N' && x.Begins("WRO", "CLA", "WI", "BA"));
  if (x.Is(3, "SVCUZ")) return true;
  return x.Is(4, "AIOU") && !x.Is(5, "AEIO") && !x.Is(3, "WY");
}

Cut Cut_Ed(Tail x) {
  if (x[4] == x[3]) return x.Is(3, "SL") ? Cut{"ED"} : Cut{"_ED"};
  if (x[3] == 'I') return {"IED", "Y"};
  return Keeps_E_Of_Ed(x) ? Cut{"D"} : Cut{"ED"};
}

// Whether a letter doubled before ING is doubled in the stem too.
bool Keeps_Pair_Before_Ing(Tail x) {
  if (x[4] == 'L') return x.Is(6, "IA") || (x[6] == 'E' && x.Is(7, "ST"));
  return x[4] == 'S';
}

// Whether ING has taken the place of an E.
bool Lost_E_To_Ing(Tail x) {
  if (x[4] == 'L') return !Stem_Ends_In_L(x, 4) && x[5] != 'R';
  if (x[4] == 'N') return x[5] == 'I' ? !x.Is(6, "AEOU") : x.Is(5, "AEOU");
  if (x[4] == 'G') return !(x[5] == 'N' && x.Begins("CLA", "CLI", "BA"));
  if (x.Is(4, "VCSUZ")) return true;
  return x.Is(5, "AIOU") && !x.Is(6, "AOE") && !x.Is(4, "WY");
}

Cut Cut_Ing(Tail x) {
  if (x[5] == x[4] && x[4] != 'V') return Keeps_Pair_Before_Ing(x) ? Cut{"ING"} : Cut{"_ING"};
  if (x[4] == 'N' && x.Begins("COR")) return UNCHANGED;
  if (x[4] == 'G' && x[5] == 'N' && x.Begins("LO")) return UNCHANGED;
  return Lost_E_To_Ing(x) ? Cut{"ING", "E"} : Cut{"ING"};
}

Cut Cut_Ly(Tail x) {
  if ((x[3] == 'D' && x[4] == 'D') || (x[3] == 'B' && x.Is(4, "AI"))) return {"Y", "E"};
  return x.Is(3, "BDEKMTW") ? Cut{"LY"} : UNCHANGED;
}

Cut Choose_Cut(std::string_view word) {
  if (word.size() <= LONGEST_UNSTEMMED) return UNCHANGED;
  if (word.ends_with('S')) return Cut_S({word});
  if (word.ends_with("ED")) return Cut_Ed({word});
  if (word.ends_with("LY")) return Cut_Ly({word});
  // THING and SWING are too short to have an ending.
  if (word.ends_with("ING") && word.size() > LONGEST_UNSTEMMED + 1) return Cut_Ing({word});
  return UNCHANGED;
}

}  // namespace

Word Stem_Word(std::string_view word) {
  const Cut cut = Choose_Cut(word);
  Word stem(word.substr(0, word.size() - cut.ending.size()));
  stem.Append(cut.replacement);
  return stem;
}

}  // namespace karvelon

/*
 * Shortens stems by replacing groups of letters with single bytes. The table of groups is turned
 * into a letter tree at compile time. Longest_Group walks down that tree from the start of the
 * text, and Encode_Word repeats this until the stem is used up. Each upper-case letter is a group
 * of its own, so a stem in upper case can always be coded. Nothing here changes at run time, and
 * equal stems always give equal bytes, on which look-ups in the coded dictionaries depend.
 */
#include "ingest/words/coding.h"

namespace karvelon {
namespace {

// Also describes a match. A character outside the groups then has its own byte as its code and a
// length of one.
struct Letter_Group {
  u8 code;
  std::string_view letters;
};

// Part of the stored formats: a dictionary can be read only with exactly these codes. They leave
// out the digits and most punctuation, and stay below the bytes that mark front coding.
constexpr auto LETTER_GROUPS = std::to_array<Letter_Group>({
    {0x01, "A"},     {0x02, "AB"},    {0x03, "ABLE"}, {0x04, "AC"},   {0x05, "ACC"},
    {0x06, "ADD"},   {0x07, "AG"},    {0x08, "AGE"},  {0x09, "AIN"},  {0x0A, "AL"},
    {0x0B, "AM"},    {0x0C, "AN"},    {0x0D, "ANCE"}, {0x0E, "AP"},   {0x0F, "AR"},
    {0x10, "AS"},    {0x11, "AT"},    {0x12, "ATE"},  {0x13, "AU"},   {0x14, "B"},
    {0x15, "BA"},    {0x16, "BE"},    {0x17, "BI"},   {0x18, "BL"},   {0x19, "BO"},
    {0x1A, "BR"},    {0x1B, "BU"},    {0x1C, "C"},    {0x1D, "CA"},   {0x1E, "CAL"},
    {0x1F, "CAN"},   {0x41, "CAP"},   {0x42, "CAR"},  {0x43, "CAT"},  {0x44, "CEI"},
    {0x45, "CEN"},   {0x46, "CH"},    {0x47, "CHI"},  {0x48, "CHR"},  {0x49, "CI"},
    {0x4A, "CK"},    {0x4B, "CL"},    {0x4C, "CLE"},  {0x4D, "CO"},   {0x4E, "COM"},
    {0x4F, "CON"},   {0x50, "COR"},   {0x51, "COU"},  {0x52, "CR"},   {0x53, "CU"},
    {0x54, "CY"},    {0x55, "D"},     {0x56, "DA"},   {0x57, "DE"},   {0x58, "DEL"},
    {0x59, "DI"},    {0x5A, "DIF"},   {0x61, "DIS"},  {0x62, "DO"},   {0x63, "DR"},
    {0x64, "DU"},    {0x65, "DUC"},   {0x66, "DYNA"}, {0x67, "E"},    {0x68, "EA"},
    {0x69, "ED"},    {0x6A, "EF"},    {0x6B, "EL"},   {0x6C, "ELEC"}, {0x6D, "EM"},
    {0x6E, "EN"},    {0x6F, "ENCE"},  {0x70, "ENT"},  {0x71, "EPI"},  {0x72, "ER"},
    {0x73, "ES"},    {0x74, "EV"},    {0x75, "EX"},   {0x76, "F"},    {0x77, "FA"},
    {0x78, "FAN"},   {0x79, "FE"},    {0x7A, "FIN"},  {0x7B, "FL"},   {0x7C, "FLE"},
    {0x7D, "FOR"},   {0x7E, "FR"},    {0x7F, "FUN"},  {0x80, "G"},    {0x81, "GAL"},
    {0x82, "GEN"},   {0x83, "GHT"},   {0x84, "GL"},   {0x85, "GO"},   {0x86, "GR"},
    {0x87, "GRA"},   {0x88, "GU"},    {0x89, "H"},    {0x8A, "HA"},   {0x8B, "HAR"},
    {0x8C, "HE"},    {0x8D, "HO"},    {0x8E, "HOMO"}, {0x8F, "HY"},   {0x90, "HYP"},
    {0x91, "I"},     {0x92, "IAN"},   {0x93, "IC"},   {0x94, "IGHT"}, {0x95, "IM"},
    {0x96, "IN"},    {0x97, "INTER"}, {0x98, "ING"},  {0x99, "IR"},   {0x9A, "IS"},
    {0x9B, "IT"},    {0x9C, "J"},     {0x9D, "JA"},   {0x9E, "JE"},   {0x9F, "K"},
    {0xA0, "L"},     {0xA1, "LA"},    {0xA2, "LE"},   {0xA3, "LI"},   {0xA4, "LO"},
    {0xA5, "M"},     {0xA6, "MAN"},   {0xA7, "MENT"}, {0xA8, "META"}, {0xA9, "MIS"},
    {0xAA, "MON"},   {0xAB, "MUNI"},  {0xAC, "N"},    {0xAD, "NA"},   {0xAE, "NE"},
    {0xAF, "NO"},    {0xB0, "O"},     {0xB2, "OB"},   {0xB3, "ON"},   {0xB4, "OP"},
    {0xB5, "OR"},    {0xB6, "OU"},    {0xB7, "OVER"}, {0xB8, "P"},    {0xB9, "PA"},
    {0xBA, "PAR"},   {0xBB, "PE"},    {0xBC, "PEND"}, {0xBD, "PER"},  {0xBE, "PH"},
    {0xBF, "PIN"},   {0xC0, "PLE"},   {0xC1, "POL"},  {0xC2, "PRE"},  {0xC3, "PRI"},
    {0xC4, "PSYCH"}, {0xC5, "PRO"},   {0xC6, "Q"},    {0xC7, "QU"},   {0xC8, "R"},
    {0xC9, "RA"},    {0xCA, "RE"},    {0xCB, "RI"},   {0xCC, "RO"},   {0xCD, "S"},
    {0xCF, "SC"},    {0xD0, "SE"},    {0xD1, "SH"},   {0xD2, "SI"},   {0xD3, "SION"},
    {0xD4, "SL"},    {0xD5, "SO"},    {0xD6, "SP"},   {0xD7, "ST"},   {0xD8, "STR"},
    {0xD9, "SUB"},   {0xDA, "SUP"},   {0xDB, "SW"},   {0xDD, "T"},    {0xDE, "TE"},
    {0xDF, "TH"},    {0xE0, "TI"},    {0xE1, "TIAL"}, {0xE2, "TION"}, {0xE3, "TIVE"},
    {0xE4, "TO"},    {0xE5, "TR"},    {0xE6, "TYP"},  {0xE7, "U"},    {0xE8, "UN"},
    {0xE9, "V"},     {0xEA, "VE"},    {0xEB, "VEN"},  {0xEC, "VER"},  {0xED, "W"},
    {0xEE, "WA"},    {0xEF, "WH"},    {0xF0, "X"},    {0xF1, "Y"},    {0xF2, "Z"},
});

// The groups as a tree of letters, so that finding the longest takes one step for each letter.
struct Trie_Node {
  u8 code;                             // 0 where the letters so far are no group
  // 0 can mean "none" because node 0 is the root, to which no letter leads back.
  std::array<u8, 'Z' - 'A' + 1> next;  // 0 where no group goes on with that letter
};

// Nodes are numbered in a byte, so the root and all the different beginnings of groups must fit
// into 256 nodes. Check this before adding groups.
constexpr auto TRIE = [] {
  std::array<Trie_Node, 256> trie{};
  u8 last_node = 0;
  for (const auto& [code, letters] : LETTER_GROUPS) {
    u8 node = 0;
    for (const char letter : letters) {
      u8& next = trie[node].next[letter - 'A'];
      // Groups share the nodes of a common beginning. A makes node 1, AB adds node 2, and ABLE
      // adds 3 for ABL, which has no code, and 4 for itself.
      if (next == 0) next = ++last_node;
      node = next;
    }
    trie[node].code = code;
  }
  return trie;
}();

// The longest group at the start of a text. Any other character stands for itself.
Letter_Group Longest_Group(std::string_view text) {
  // The fallback copies the character. A stem must be in upper case for this: a lower-case b is
  // the byte 0x62, which would read as the group DO.
  Letter_Group longest{static_cast<u8>(text.front()), text.substr(0, 1)};
  u8 node = 0;
  // Testing for a capital also keeps the index into `next` within its 26 places.
  for (size_t i = 0; i < text.size() && Is_Upper(text[i]); ++i) {
    node = TRIE[node].next[text[i] - 'A'];
    if (node == 0) break;
    // The last group passed is remembered, as the walk can go further without reaching another.
    // For ABLY it gets to ABL, finds no way on with Y, and gives AB.
    if (TRIE[node].code != 0) longest = {TRIE[node].code, text.substr(0, i + 1)};
  }
  return longest;
}

}  // namespace

// INTERNATION becomes INTER, NA and TION, which is 0x97 0xAD 0xE2: 11 letters in three bytes. The
// longest group is not always the shortest coding. BANCE is coded as BA, N, C and E, although B
// and ANCE would take two bytes. A cleverer choice would give bytes that no longer match those
// stored.
Word Encode_Word(std::string_view stem) {
  Word coded;
  while (!stem.empty()) {
    const Letter_Group group = Longest_Group(stem);
    coded.Append(static_cast<char>(group.code));
    // Each round adds one byte and takes off at least one character, so the loop ends and the
    // result cannot outgrow the stem.
    stem.remove_prefix(group.letters.size());
  }
  return coded;
}

}  // namespace karvelon

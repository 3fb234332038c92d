/*
 * Recognises lines of a story that carry no news. Is_Trailer_Line cuts the line out of the text,
 * tries the header, month and time stamp forms, and then goes through TRAILER_RULES for the
 * current feed. The feed comes from the global Story_Feed_Id, which must be set beforehand, and a
 * rule that stops leaves its mark in the global Stop_Indexing.
 */
#include "ingest/words/trailer_lines.h"

#include "ingest/feeds.h"
#include "ingest/story_state.h"
#include "platform/host/ascii.h"

namespace karvelon {
namespace {

constexpr size_t LONGEST_TRAILER = 118;
constexpr size_t SHORTEST_MONTH_LINE = 8;

// In a pattern "#" is a digit, "@" is A or P, and "_" is any character.
constexpr bool Fits(char c, char pattern) {
  switch (pattern) {
    case '#': return Is_Digit(c);
    case '@': return c == 'A' || c == 'P';
    case '_': return true;
    default: return c == pattern;
  }
}

bool Begins_Like(std::string_view line, std::string_view pattern) {
  // A line shorter than the pattern fails, because the lengths differ; an empty pattern fits every
  // line.
  return std::ranges::equal(line.substr(0, pattern.size()), pattern, Fits);
}

bool Ends_Like(std::string_view line, std::string_view pattern) {
  // Without the size test the subtraction would wrap round, and substr would throw.
  return line.size() >= pattern.size() &&
         Begins_Like(line.substr(line.size() - pattern.size()), pattern);
}

// A condition left at its default lets every line through, so a rule names only what it needs.
struct Trailer_Rule {
  Feed_Set feeds;
  std::string_view begins = {};
  std::string_view ends = {};
  // `begins` and `ends` are tested separately and may overlap, so a length is needed to demand
  // text between or around them. "viaKarvelon" has 11 characters, and 13 to 14 asks for two or
  // three in front of it.
  size_t shortest = 0;
  // Set to the length of `begins`, it asks for the whole line: "MORE" with 4 does not match "MORE
  // NEWS".
  size_t longest = LONGEST_TRAILER;
  // The line starts at its first word, so the bracket of "(MORE) " is not in it and can only be
  // tested here.
  bool (*behind)(char) = nullptr;  // tests the character in front of the line
  bool stops = false;

  bool Matches(std::string_view line, char before) const {
    return line.size() >= shortest && line.size() <= longest && Begins_Like(line, begins) &&
           Ends_Like(line, ends) && (behind == nullptr || behind(before));
  }
};

constexpr bool Parenthesis(char c) { return c == '('; }
constexpr bool Blank(char c) { return c == ' '; }
// With Blank this parts two clock layouts of one feed: "9:05:10AM" needs a blank in front,
// "10:05:10AM" anything else.
constexpr bool No_Blank(char c) { return c != ' '; }

constexpr Feed_Set MONTH_LINE_FEEDS = ANGLE_BRACKET_FEEDS | Feed_Set{4, 8, 24, 52, 53};
constexpr Feed_Set SIGN_OFF_FEEDS = ANGLE_BRACKET_FEEDS | Feed_Set{12};
constexpr Feed_Set END_MARK_FEEDS = PARENTHESIS_FEEDS | Feed_Set{23, 24, 26};

// The first rule that matches decides, so those that stop come first.
constexpr auto TRAILER_RULES = std::to_array<Trailer_Rule>({
    {.feeds = END_MARK_FEEDS,
     .begins = "MORE) ",
     .ends = "##",
     .behind = Parenthesis,
     .stops = true},
    {.feeds = END_MARK_FEEDS,
     .begins = "END) ",
     .ends = "##",
     .behind = Parenthesis,
     .stops = true},
    {.feeds = {92}, .begins = "_:__:__@M", .ends = "#__#", .behind = Blank, .stops = true},
    {.feeds = {92}, .begins = "_#:__:__@M", .ends = "#__#", .behind = No_Blank, .stops = true},
    {.feeds = {1, 2, 17}, .begins = "APTV-"},
    {.feeds = {1, 2, 17}, .begins = "AP-DS-", .ends = "EDT"},
    {.feeds = {5, 22}, .ends = ") DOW JONES NEWS ________", .shortest = 28, .longest = 29},
    {.feeds = {7}, .begins = "##/##/## ##:"},
    {.feeds = {8}, .begins = "TM/DT: "},
    {.feeds = {9, 27}, .begins = "#### ##"},
    {.feeds = {10}, .begins = "###### ___ __", .longest = 13},
    {.feeds = SIGN_OFF_FEEDS, .begins = "Rtr "},
    {.feeds = SIGN_OFF_FEEDS, .begins = "REUTER", .longest = 6},
    {.feeds = SIGN_OFF_FEEDS, .begins = "MORE", .longest = 4},
    {.feeds = {13}, .begins = "END OF NOTE", .longest = 11},
    {.feeds = {28, 54}, .begins = "__:__ ET  ", .shortest = 11},
    {.feeds = {28, 54}, .begins = "BW###", .shortest = 11},
    {.feeds = {31}, .begins = "CNW ##:##"},
    {.feeds = {56}, .begins = "AP-WX-", .ends = "T<", .shortest = 23, .longest = 24},
    {.feeds = {67}, .begins = "BN-NJ-#", .shortest = 9, .longest = 30},
    {.feeds = ALL_FEEDS, .ends = "viaKarvelon", .shortest = 13, .longest = 14},
});

// Each name must have three letters, since Is_Month_Line cuts that many off the line.
constexpr auto MONTHS =
    std::to_array<std::string_view>({"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JLY", "JUL", "AUG",
                                     "SEP", "OCT", "NOV", "DEC", "INX"});
constexpr auto DAY_PATTERNS = std::to_array<std::string_view>({"#", " ----", "  #", " ##"});
constexpr auto TIME_SUFFIXES =
    std::to_array<std::string_view>({" ET", " EST", " EDT", " PM", " AM"});

// Such as ":TICKER:".
bool Is_Header_Line(std::string_view line, char before) {
  if (before != ':') return false;
  // A line that is upper case to its end has no label, and its end must not be read.
  const auto end_of_label = std::ranges::find_if_not(line, Is_Upper);
  return end_of_label != line.end() && *end_of_label == ':';
}

// "JAN 12 1996" or "Jan12 1996", but not "Jan 12 1996", which may begin a sentence.
bool Is_Month_Line(std::string_view line) {
  // The length test also keeps the substr behind the name within the line.
  if (line.size() < SHORTEST_MONTH_LINE || !MONTH_LINE_FEEDS.Has(Story_Feed_Id)) return false;
  const std::string_view name = line.substr(0, MONTHS[0].size());
  const std::string_view day = line.substr(name.size());
  // In "JAN  5 1996" the day fits "  #", but "JAN 5 1996" with a single blank fits no pattern.
  const auto day_is = [day](std::string_view pattern) { return Begins_Like(day, pattern); };
  if (std::ranges::none_of(DAY_PATTERNS, day_is)) return false;
  return std::ranges::any_of(MONTHS, [&](std::string_view month) {
    // Other spellings need two digits right behind the name: "Jan12" has them, while "Jan 12" has
    // a blank there.
    return name == month || (Equal_Nocase(name, month) && day_is("##"));
  });
}

// Such as "9:30 ET".
bool Is_Time_Stamp(std::string_view line) {
  const std::string_view clock = Begins_Like(line, "_:") ? "_:__" : "__:__";
  // Begins_Like comes first because substr would throw on a line shorter than the clock. The rest
  // must equal a suffix exactly, so "9:30 ET" passes and "9:30 ET today" does not.
  return Begins_Like(line, clock) &&
         std::ranges::find(TIME_SUFFIXES, line.substr(clock.size())) != TIME_SUFFIXES.end();
}

// Empty when the line is too long to be a trailer.
std::string_view Short_Line(std::string_view onward) {
  // The extra character tells a line of 118, whose end is then cut off, from a longer one. Only
  // the start of the text is searched, however long the story is.
  std::string_view line = onward.substr(0, LONGEST_TRAILER + 1);
  for (const char end : {'\r', '\n', '\0'}) line = line.substr(0, line.find(end));
  return line.size() > LONGEST_TRAILER ? std::string_view() : line;
}

}  // namespace

bool Is_Trailer_Line(std::string_view onward, char before) {
  // An empty line matches nothing below, as every rule has a beginning or an ending to fit.
  const std::string_view line = Short_Line(onward);
  if (Is_Header_Line(line, before) || Is_Month_Line(line)) return true;
  // A time stamp counts only with CR LF right behind it, not at the end of the text or before a
  // bare LF.
  if (Is_Time_Stamp(line) && onward.substr(line.size()).starts_with("\r\n")) return true;

  for (const Trailer_Rule& rule : TRAILER_RULES) {
    if (rule.feeds.Has(Story_Feed_Id) && rule.Matches(line, before)) {
      // Only ever sets the flag: a later rule that does not stop leaves it as it is.
      Stop_Indexing |= rule.stops;
      return true;
    }
  }
  return false;
}

}  // namespace karvelon

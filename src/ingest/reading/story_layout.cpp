#include "ingest/reading/story_layout.h"

#include <algorithm>

#include "format/keys.h"
#include "ingest/links/link_story.h"
#include "ingest/parse/story_text.h"
#include "ingest/story_state.h"
#include "ingest/words/word.h"
#include "storage/status.h"

namespace karvelon {
namespace {

constexpr size_t MAX_LINE = 120;
constexpr std::string_view NUL{"\0", 1};
constexpr std::string_view LINE_END_CHARS = "\r\n";

// The body lines that become parts of their own, in the order of the parts. The last of a kind
// wins. Storing writes them in this order behind the body, the last two from its own lists.
struct Moved_Line {
  std::string_view label;
  u16 PART_TABLE::*offset;
  u16 PART_TABLE::*length;
  size_t listed;  // the longest list behind the label, with the blank; 0 for a line as it came
};
constexpr std::array<Moved_Line, 3> MOVED_LINES{{
    {":PAGE: ", &PART_TABLE::trail_off, &PART_TABLE::trail_len, 0},
    {":TICKER: ", &PART_TABLE::ticker_off, &PART_TABLE::ticker_len, MAX_TICKER_TEXT},
    {":SUBJECT: ", &PART_TABLE::subject_off, &PART_TABLE::subject_len, MAX_SUBJECT_TEXT},
}};
constexpr std::string_view DROPPED_LABEL = ":INTCKR:";

using Held_Lines = std::array<std::string_view, MOVED_LINES.size()>;

bool Is_Line_End(char c) { return c == '\r' || c == '\n'; }

// Storing ends the header with a blank line, or else puts a line end behind the first line. The
// empty lines that follow the first stay with the header. What storing did not write keeps its
// whole text in the header, which gains a line end when it is stored again.
std::string_view Take_Header(std::string_view& text) {
  size_t length = text.size();
  size_t rest = length;
  if (const size_t blank = text.find(BLANK_LINE); blank != std::string_view::npos) {
    length = blank + BLANK_LINE.size();
    while (text.substr(length).starts_with(LINE_END)) length += LINE_END.size();
    rest = length;
  } else if (const size_t end = text.find(LINE_END, 1); end != std::string_view::npos) {
    length = end;
    rest = end + LINE_END.size();
  }
  const std::string_view header = text.substr(0, length);
  text.remove_prefix(rest);
  return header;
}

// Where the last line of a text begins.
size_t Last_Line_Start(std::string_view text) {
  const size_t end = text.find_last_not_of(LINE_END_CHARS);
  if (end == std::string_view::npos) return 0;
  const size_t before = text.find_last_of(LINE_END_CHARS, end);
  return before == std::string_view::npos ? 0 : before + 1;
}

// Whether a line is as storing writes it: a list has one blank in front of each token.
bool Is_Written(std::string_view line, const Moved_Line& kind) {
  if (kind.listed == 0) return true;
  std::string_view tokens = line.substr(kind.label.size());
  if (!tokens.ends_with(LINE_END)) return false;
  tokens.remove_suffix(LINE_END.size());
  return !tokens.empty() && tokens.size() < kind.listed && tokens.front() != ' ' &&
         tokens.back() != ' ' && tokens.find("  ") == std::string_view::npos &&
         tokens.find_first_of(LINE_END_CHARS) == std::string_view::npos;
}

// Takes off the end of the body the lines that storing wrote there, last first. An older text has
// the first of them glued to the body's last line, where that had no line end; a label there may
// as well be the body's own, which only the story's indexes can tell.
void Take_Written_Lines(std::string_view& body, Held_Lines& held, const Indexed_Section& indexed) {
  for (size_t kind = held.size(); kind-- > 0;) {
    const size_t line = Last_Line_Start(body);
    const size_t label = body.substr(line).rfind(MOVED_LINES[kind].label);
    if (label == std::string_view::npos) continue;
    const std::string_view written = body.substr(line + label);
    if (!Is_Written(written, MOVED_LINES[kind])) continue;
    if (label != 0 && indexed && !indexed(MOVED_LINES[kind].label)) continue;
    held[kind] = written;
    body.remove_suffix(written.size());
  }
}

// Whether a line that begins a line of the text leaves the body.
bool Set_Aside(std::string_view line, Held_Lines& held) {
  if (!line.starts_with(':')) return false;
  for (size_t kind = 0; kind < held.size(); ++kind) {
    if (line.starts_with(MOVED_LINES[kind].label)) {
      held[kind] = line;
      return true;
    }
  }
  return line.starts_with(DROPPED_LABEL);
}

void Lay_Out_Text(std::string_view text, Bytes stybuf, STORY_PARTS& parts,
                  const Indexed_Section& indexed) {
  const std::string_view header = Take_Header(text);
  Held_Lines written;
  Take_Written_Lines(text, written, indexed);

  size_t size = parts.head_off;
  const auto position = [&] { return static_cast<u16>(size); };
  const auto append = [&](std::string_view piece) {
    std::ranges::copy(Bytes_Of(piece), stybuf.begin() + size);
    size += piece.size();
  };
  append(header);
  append(NUL);
  parts.head_len = header.size();

  Held_Lines held;
  parts.body_off = position();
  for (bool line_start = true; !text.empty();) {
    const std::string_view line = Get_Story_Line(text);
    if (!line_start || !Set_Aside(line, held)) append(line);
    line_start = Is_Line_End(line.back());
  }
  parts.body_len = position() - parts.body_off;
  append(NUL);

  for (size_t kind = 0; kind < held.size(); ++kind) {
    const std::string_view line = written[kind].empty() ? held[kind] : written[kind];
    parts.*MOVED_LINES[kind].offset = position();
    append(line);
    // A list without its line end loses its last token, which may have been cut off; one that the
    // body ends with was not.
    if (MOVED_LINES[kind].listed != 0 && !line.empty() && !Is_Line_End(line.back())) {
      append(LINE_END);
    }
    parts.*MOVED_LINES[kind].length = position() - parts.*MOVED_LINES[kind].offset;
  }
  append(NUL);
}

void Describe_Story(const STORY_RECORD& record, STORY_PARTS& parts) {
  const Story_Name name = Split_Key11(record.name_key);
  parts.feedId = name.feed;
  parts.seq = name.seq;
  parts.story_time = record.story_time;
  parts.date = record.date;
  parts.link_key = record.link_key;
  if (!record.take_links.prev.Is_None()) {
    parts.take_ref = record.take_ref;
    parts.take_seq = Split_Key11(record.take_key).seq;
  } else if (!record.link_refs.next.Is_None()) {
    parts.continued = 1;
  }
}

}  // namespace

std::string_view Get_Story_Line(std::string_view& text) {
  const std::string_view most = text.substr(0, MAX_LINE);
  const std::string_view before_cr = most.substr(0, most.find('\r'));
  size_t length = std::min(before_cr.find('\n'), before_cr.size());
  if (length < MAX_LINE) {
    while (length < most.size() && Is_Line_End(most[length])) ++length;
  } else {
    while (length > 0 && Is_Word_Char(most[length - 1])) --length;
    if (length == 0) length = MAX_LINE;
  }
  text.remove_prefix(length);
  return most.substr(0, length);
}

NEW_STORY_HDR Stored_Story_Header(const STORY_RECORD& record) {
  return {.unused = 0,
          .story_time = record.story_time,
          .headline = record.headline,
          .feedId = record.feedId,
          .new_id = {},
          .prf_hits = record.prf_hits};
}

int Lay_Out_Stored_Story(const STORY_RECORD& record, std::string_view text, bool temporary,
                         Bytes stybuf, const Indexed_Section& indexed) {
  auto parts = Load<STORY_PARTS>(stybuf);
  text = Up_To_Nul(text);
  if (parts.head_off + text.size() + LAYOUT_GROWTH + 1 > stybuf.size()) return DB_FAILED;
  Describe_Story(record, parts);
  parts.temporary = temporary ? 1 : 0;
  Lay_Out_Text(text, stybuf, parts, indexed);
  Store(stybuf, 0, parts);
  return DB_OK;
}

void Carry_Emlnm(const Emlnm_View& emlnm, STORY_PARTS& parts, Bytes stybuf) {
  constexpr u16 SHIFT = sizeof(STORY_PARTS) - sizeof(PART_TABLE);
  parts.emlnm1_off = emlnm.table.emlnm1_off + SHIFT;
  parts.emlnm2_off = emlnm.table.emlnm2_off + SHIFT;
  parts.emlnm3_off = emlnm.table.emlnm3_off + SHIFT;
  parts.emlnm1_len = emlnm.table.emlnm1_len;
  parts.emlnm2_len = emlnm.table.emlnm2_len;
  parts.emlnm3_len = emlnm.table.emlnm3_len;
  std::ranges::copy(emlnm.bytes.subspan(sizeof(PART_TABLE)), stybuf.begin() + sizeof parts);
  parts.head_off = emlnm.bytes.size() + SHIFT;
}

bool Is_Generated_Link_Story(const STORY_RECORD& record, bool temporary) {
  return temporary && Split_Key11(record.name_key).seq == NONE &&
         Headline_Text(record.headline).starts_with(LINK_STORY_PREFIX) &&
         record.link_key == Link_Key{} && record.take_ref == 0 &&
         Split_Key11(record.take_key).seq == 0;
}

}  // namespace karvelon

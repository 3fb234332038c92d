#include "ingest/reading/story_layout.h"

#include <algorithm>

#include "format/keys.h"
#include "ingest/words/word.h"
#include "storage/status.h"

namespace karvelon {
namespace {

constexpr size_t MAX_LINE = 120;
constexpr std::string_view NUL{"\0", 1};

// The body lines that become parts of their own, in the order of the parts. The last of a kind
// wins.
struct Moved_Line {
  std::string_view label;
  u16 PART_TABLE::*offset;
  u16 PART_TABLE::*length;
};
constexpr std::array<Moved_Line, 3> MOVED_LINES{{
    {":PAGE: ", &PART_TABLE::trail_off, &PART_TABLE::trail_len},
    {":TICKER: ", &PART_TABLE::ticker_off, &PART_TABLE::ticker_len},
    {":SUBJECT: ", &PART_TABLE::subject_off, &PART_TABLE::subject_len},
}};
constexpr std::string_view DROPPED_LABEL = ":INTCKR:";

using Held_Lines = std::array<std::string_view, MOVED_LINES.size()>;

bool Is_Line_End(char c) { return c == '\r' || c == '\n'; }

// Takes the header off a text, up to and including the blank line. Empty when there is none.
std::string_view Take_Header(std::string_view& text) {
  const std::string_view whole = text;
  while (!Get_Story_Line(text).empty()) {
    const std::string_view header = whole.substr(0, whole.size() - text.size());
    if (header.ends_with("\r\n\r\n")) return header;
  }
  return {};
}

// Whether the line leaves the body.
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

bool Lay_Out_Text(std::string_view text, Bytes stybuf, STORY_PARTS& parts) {
  const std::string_view header = Take_Header(text);
  if (header.empty()) return false;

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
  while (!text.empty()) {
    if (const std::string_view line = Get_Story_Line(text); !Set_Aside(line, held)) append(line);
  }
  parts.body_len = position() - parts.body_off;
  append(NUL);

  for (size_t kind = 0; kind < held.size(); ++kind) {
    parts.*MOVED_LINES[kind].offset = position();
    parts.*MOVED_LINES[kind].length = held[kind].size();
    append(held[kind]);
  }
  append(NUL);
  return true;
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
                         Bytes stybuf) {
  auto parts = Load<STORY_PARTS>(stybuf);
  text = Up_To_Nul(text);
  if (parts.head_off + text.size() + LAYOUT_GROWTH + 1 > stybuf.size()) return DB_FAILED;
  Describe_Story(record, parts);
  parts.temporary = temporary ? 1 : 0;
  if (!Lay_Out_Text(text, stybuf, parts)) return DB_FAILED;
  Store(stybuf, 0, parts);
  return DB_OK;
}

}  // namespace karvelon

/*
 * Turns a Story into the buffer and header that are handed to Process_Story, and works out
 * separately what text should be stored for it. Both ways take the header lines, tickers and
 * subjects from the same small helpers, so a change to a helper moves the input and the
 * expectation together.
 */
#include "support/stories/story.h"

#include <algorithm>

namespace karvelon::test {
namespace {

// Only a missing head is replaced; one that is set but empty stays empty.
std::string Head_Of(const Story& story) { return story.head.value_or(story.headline + "\r\n\r\n"); }

std::string Labelled_Line(const std::string& label, const std::string& tokens) {
  return tokens.empty() ? "" : label + tokens + "\r\n";
}

std::string Ticker_Line(const Story& story) { return Labelled_Line(":TICKER: ", story.tickers); }
std::string Subject_Line(const Story& story) { return Labelled_Line(":SUBJECT: ", story.subjects); }

NEW_STORY_HDR Header_For(const Story& story) {
  NEW_STORY_HDR hdr{};
  hdr.story_time = story.time;
  // copy() adds no NUL and stops at the size of the field, so a longer headline is cut.
  story.headline.copy(hdr.headline.data(), hdr.headline.size());
  hdr.feedId = story.feed;
  for (const u16 profile : story.profiles) Bms_Set(hdr.prf_hits, profile);
  return hdr;
}

}  // namespace

Story_Input Input_For(const Story& story) {
  STORY_PARTS parts{};
  parts.feedId = story.feed;
  parts.seq = story.seq;
  parts.story_time = story.time;
  parts.temporary = story.temporary ? 1 : 0;
  parts.date = story.date != 0 ? story.date : story.time.Date();
  parts.continued = story.continued ? 1 : 0;
  std::ranges::copy(story.link_key.substr(0, parts.link_key.size()), parts.link_key.begin());

  std::vector<u8> buffer(sizeof parts);
  // Offsets count from the start of the buffer, table included, so the first part lies at sizeof
  // parts. The NUL is not in the length: an empty part has length 0 but still moves the next
  // offset by one. Both fields are u16, which bounds the whole buffer.
  const auto add = [&](u16& offset, u16& length, std::string_view part) {
    offset = buffer.size();
    length = part.size();
    buffer.insert(buffer.end(), part.begin(), part.end());
    buffer.push_back('\0');
  };
  add(parts.emlnm1_off, parts.emlnm1_len, story.emlnm[0]);
  add(parts.emlnm2_off, parts.emlnm2_len, story.emlnm[1]);
  add(parts.emlnm3_off, parts.emlnm3_len, story.emlnm[2]);
  add(parts.extra_off, parts.extra_len, story.extra);
  add(parts.head_off, parts.head_len, Head_Of(story));
  add(parts.body_off, parts.body_len, story.body);
  add(parts.trail_off, parts.trail_len, story.trailer);
  add(parts.ticker_off, parts.ticker_len, Ticker_Line(story));
  add(parts.subject_off, parts.subject_len, Subject_Line(story));
  // The table goes in last, over the room kept for it, because add() has only now filled in its
  // offsets.
  Store(buffer, 0, parts);
  return {std::move(buffer), parts, Header_For(story)};
}

std::string Expected_Text(const Story& story, size_t limit) {
  std::string head = Head_Of(story);
  if (!head.ends_with("\r\n\r\n")) head += head.empty() ? "\r\n\r\n" : "\r\n";
  const std::array<std::string, 3> sections{story.trailer, Ticker_Line(story), Subject_Line(story)};
  std::string glued = head + story.body;
  std::string apart = glued;
  for (const std::string& section : sections) {
    if (section.empty()) continue;
    if (!apart.ends_with('\r') && !apart.ends_with('\n')) apart += "\r\n";
    glued += section;
    apart += section;
  }
  // The NUL counts too: with a limit of 100, 98 bytes are still set apart, but 99 are glued.
  return apart.size() + 1 < limit ? apart : glued;
}

}  // namespace karvelon::test

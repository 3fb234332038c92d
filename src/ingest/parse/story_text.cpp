/*
 * Builds a story's stored text in one shared buffer: the headline starts it anew, the body is
 * appended, and the EM/LNM block goes behind the closing NUL. Text for some feeds is edited on the
 * way, unless the story is being stored again. Story_Text_Len ties the steps together, as it tells
 * each where to write. Once the block is in, the length covers binary data too, so no more text
 * may be appended.
 */
#include "ingest/parse/story_text.h"

#include <algorithm>

#include "ingest/feeds.h"
#include "ingest/parse/header_lines.h"
#include "ingest/parse/story_buffer.h"
#include "ingest/story_state.h"
#include "platform/host/ascii.h"
#include "platform/host/console.h"
#include "storage/story_store.h"
#include "storage/tables/cur_area.h"

namespace karvelon {
namespace {

// They begin a headline with a slug such as "AM-US-": the news cycle, then subjects.
constexpr Feed_Set SLUG_FEEDS{56};
constexpr std::array<std::string_view, 3> NEWS_CYCLES{"AM-", "PM-", "BC-"};
constexpr size_t SLUG_CODE_LENGTH = 3;
constexpr size_t MIN_SLUGGED_LENGTH = 7;

// They begin a body with these lines.
constexpr Feed_Set FILING_FEEDS{7, 26};
constexpr std::array<std::string_view, 2> FILING_LABELS{"ISSUER: ", "SYMBOL: "};

// Two capitals and a hyphen are not enough: the letters must also be a subject indexed for this
// story, so that an ordinary word such as "UN-" is kept otherwise.
bool Begins_With_Subject(std::string_view head) {
  return head.size() >= SLUG_CODE_LENGTH && Is_Upper(head[0]) && Is_Upper(head[1]) &&
         head[2] == '-' && Subject_Text_Has(head.substr(0, 2));
}

std::string_view Without_Slug(std::string_view head) {
  if (head.size() < MIN_SLUGGED_LENGTH) return head;
  // If US is among the story's subjects, "AM-US-Markets" becomes "Markets", and if not,
  // "US-Markets". At most one news cycle is removed, but any number of subjects.
  if (std::ranges::count(NEWS_CYCLES, head.substr(0, SLUG_CODE_LENGTH)) != 0) {
    head.remove_prefix(SLUG_CODE_LENGTH);
  }
  while (Begins_With_Subject(head)) head.remove_prefix(SLUG_CODE_LENGTH);
  if (head.starts_with('-')) head.remove_prefix(1);
  return head;
}

std::string_view Without_Filing_Lines(std::string_view body) {
  for (const std::string_view label : FILING_LABELS) {
    // The labels are tried once each and in this order, so an issuer line behind a symbol line
    // stays. A line without a line end takes the whole rest of the body with it.
    if (body.starts_with(label)) body.remove_prefix(std::min(body.find('\n'), body.size() - 1) + 1);
  }
  return body;
}

// Gives the block's length, or nothing when its parts do not fit.
std::optional<size_t> Write_Emlnm_Block(Const_Bytes stybuf, Bytes room) {
  const auto table = Load<PART_TABLE>(stybuf);
  // The block starts with a copy of the source's table. Copy_Story_EMLNM then sets the EM/LNM
  // fields in it, with offsets that count from the table and not from the block's start.
  Store(room, 0, EMLNM_BLOCK{EMLNM_TYPE, table});
  const auto end = Copy_Story_EMLNM(stybuf, room.subspan(offsetof(EMLNM_BLOCK, table)));
  if (!end) return std::nullopt;

  const size_t length = offsetof(EMLNM_BLOCK, table) + *end;
  const auto extra = Part_Of(stybuf, table.extra_off, table.extra_len);
  // The extra part is optional: if it is out of bounds or finds no room, the block is kept without
  // it.
  if (!extra || length + extra->size() >= room.size()) return length;
  std::ranges::copy(*extra, room.subspan(length).begin());
  return length + extra->size();
}

}  // namespace

void Clear_Story_Text() {
  Story_Text_Buf[0] = '\0';
  Story_Text_Len = 1;
}

void Append_Story_Text(std::string_view text) {
  text = Up_To_Nul(text);
  // The new text overwrites the old NUL, whose byte is already counted in the length. Appending
  // "ABC" to an empty text fills bytes 0 to 2, puts the NUL at 3 and raises the length from 1 to
  // 4.
  assert(Story_Text_Len + text.size() <= Story_Text_Buf.size());
  *std::copy_n(text.begin(), text.size(), &Story_Text_Buf[Story_Text_Len - 1]) = '\0';
  Story_Text_Len += text.size();
}

std::string_view Story_Text() { return {Story_Text_Buf.data(), Story_Text_Len - size_t{1}}; }

void Copy_Story_Headline(std::string_view head) {
  const bool edited = !Storing_Again;
  if (edited && SLUG_FEEDS.Has(Story_Feed_Id)) head = Without_Slug(head);
  // For these feeds the headline ends before its first '>'. "Oil up>x" becomes "Oil up" with a
  // line end, while a '>' that comes last is dropped without one.
  const size_t mark =
      edited && PARENTHESIS_FEEDS.Has(Story_Feed_Id) ? head.find('>') : std::string_view::npos;
  Clear_Story_Text();
  Append_Story_Text(head.substr(0, mark));
  // A line end takes the place of the mark and the character behind it.
  if (Story_Text().size() == mark && mark + 1 < head.size()) Append_Story_Text(LINE_END);
}

void Append_Story_Body(std::string_view body) {
  const bool edited = !Storing_Again && FILING_FEEDS.Has(Story_Feed_Id);
  Append_Story_Text(edited ? Without_Filing_Lines(body) : body);
}

bool Ends_Line(std::string_view text) {
  return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

bool Append_Emlnm_Block(Const_Bytes stybuf) {
  assert(Story_Text_Len < TEXT_LIMIT);
  const Bytes room = Bytes_Of(Story_Text_Buf, TEXT_LIMIT).subspan(Story_Text_Len);
  const bool has_room = room.size() > sizeof(EMLNM_BLOCK);
  // When the parts do not fit, bytes may already have been written to `room`, but the length stays
  // as it was and they do not count. The result is still true then, as it only tells of room for
  // the head.
  if (const auto length = has_room ? Write_Emlnm_Block(stybuf, room) : std::nullopt) {
    Story_Text_Len += *length;
  } else {
    Print("-- ERROR -- Copy_Story_EMLNM() failed for story (%u,%u) db_len_btext=%u\n",
          CURPACK.cur_packid, CURPACK.cur_hdr->stor, Story_Text_Len);
  }
  return has_room;
}

}  // namespace karvelon

#include "ingest/process_story.h"

#include <algorithm>
#include <cstdio>

#include "format/keys.h"
#include "format/lzw.h"
#include "ingest/links/linking.h"
#include "ingest/parse/header_lines.h"
#include "ingest/parse/headline_check.h"
#include "ingest/parse/story_buffer.h"
#include "ingest/parse/story_text.h"
#include "ingest/records/new_record.h"
#include "ingest/records/story_records.h"
#include "ingest/story_state.h"
#include "ingest/words/body_index.h"
#include "ingest/words/word_index.h"
#include "platform/shared_segments.h"
#include "storage/status.h"
#include "storage/story_store.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/users.h"
#include "storage/text_job.h"

namespace karvelon {
namespace {

constexpr std::string_view INTCKR_LABEL = ":INTCKR:";
constexpr size_t MAX_INTCKR_LENGTH = 255;

// Empty without Seq_Lines_On, and for a story stored again, whose text and headline have their
// number already. A headline's prefix is the number in it, with the blank behind.
std::array<char, 128> Seq_Line;
constexpr size_t SEQ_PREFIX_START = 9;
constexpr size_t SEQ_PREFIX_LENGTH = 6;

void Format_Seq_Line(const STORY_PARTS& parts) {
  Seq_Line[0] = '\0';
  if (!Seq_Lines_On || Storing_Again) return;
  std::snprintf(Seq_Line.data(), Seq_Line.size(), ":SEQ: %2.80s %05u %s %s\r\n",
                Feed_Code_Names[Story_Feed_Id].c_str(), parts.seq,
                parts.priority != 0 ? "Priority" : "", parts.temporary != 0 ? "Temporary" : "");
}

bool Has_Room_For_Story(const PACK_HDR& hdr) {
  return hdr.stor < std::min(MAX_STORIES, Story_Limit) && hdr.time < MAX_MINUTES;
}

bool Hits_User0(const PROFILE_BMS& hits) {
  return std::ranges::any_of(User_Prf_List[0], [&](u16 profile) {
    return profile < MAX_PROFILES && Bms_Test(hits, profile);
  });
}

void Choose_Index_Filters(const NEW_STORY_HDR& hdr) {
  const Headline_Finding finding =
      Check_Skip_Headline(Headline_Text(hdr.headline), hdr.feedId, hdr.story_time.Date());
  Stop_Indexing = Is_Link_Story || finding == Headline_Finding::Skip_Text;
  if (finding == Headline_Finding::Skip_Numbers) {
    Number_Filter_Mode = Number_Filter::All;
  } else if (!Index_Numbers_On || (!Stop_Indexing && Hits_User0(hdr.prf_hits))) {
    Number_Filter_Mode = Number_Filter::Without_Capital;
  }
}

// The tickers as they came. They are kept only beside tickers that were indexed.
std::string_view Intckr_Text(std::string_view line) {
  if (!Intckr_On || !line.starts_with(TICKER_LABEL)) return {};
  line = line.substr(TICKER_LABEL.size(), MAX_INTCKR_LENGTH);
  return Up_To_Nul(line.substr(0, line.find_last_not_of(LINE_END) + 1));
}

size_t Labelled_Length(std::string_view label, size_t content) {
  return content == 0 ? 0 : label.size() + content + LINE_END.size();
}

// The length of the text that Process_Text builds, without its NUL: exact, unless the feed's rules
// or a NUL shorten a part, and never short of it but for the line ends that Append_Closing_Lines
// adds only where they fit. Before the body is indexed, which with
// Intl_Tickers_On may still add tickers, the ticker line is taken at its longest, with the line as
// it came beside it.
size_t Text_Length(const Text_Parts& text) {
  const size_t head_end = text.head.empty()                 ? BLANK_LINE.size()
                          : text.head.ends_with(BLANK_LINE) ? 0
                                                            : LINE_END.size();
  const size_t tickers = Intl_Tickers_On ? MAX_TICKER_TEXT : Ticker_Text.size();
  const size_t as_came = tickers != 0 ? Intckr_Text(text.ticker_line).size() : 0;
  return text.head.size() + head_end + text.body.size() + std::strlen(Seq_Line.data()) +
         text.trailer.size() + Labelled_Length(INTCKR_LABEL, as_came) +
         Labelled_Length(TICKER_LABEL, tickers) +
         Labelled_Length(SUBJECT_LABEL, Subject_Text.size());
}

// A text is read back while it stays below the limit with its NUL. One too short to be compressed
// is stored with the block's head in front, and must stay below it so as well. Judged so, a text
// fits again when a clean-up stores it again, and one too long is found so before its words are
// indexed.
bool Fits_Stored(size_t length) {
  const bool raw = length <= CMIN_BYTES;
  return length + 1 + (raw ? sizeof(LZW_BLOCK) : 0) < TEXT_LIMIT;
}

// A text kept as stored fits as the disk has it; the one built for its words need only fit the
// buffer.
bool Fits_Text_Limit(const Text_Parts& text) {
  const size_t length = Text_Length(text);
  return Kept_Story_Bytes.empty() ? Fits_Stored(length) : length < STORY_TEXT_BUF_SIZE;
}

// Indexes the subject and ticker lines, and judges the story's length by what they add.
int Index_Header_Lines(const Text_Parts& text) {
  Subject_Text.Clear();
  Ticker_Text.Clear();
  if (const int rc = Parse_Subject_Line(text.subject_line)) return rc;
  if (const int rc = Parse_Ticker_Line(text.ticker_line)) return rc;
  return Fits_Text_Limit(text) ? DB_OK : DB_TOO_LONG;
}

// A part as it came, or a label with its content and a line end.
struct Section {
  std::string_view label;
  std::string_view content;

  size_t Length() const {
    return label.empty() ? content.size() : Labelled_Length(label, content.size());
  }
  bool Ends_Line() const { return !label.empty() || karvelon::Ends_Line(content); }
};

// Each section begins a line of its own, where the text has room for the line ends that this takes;
// a text that is stored again has its sections as they were written.
void Append_Closing_Lines(const Text_Parts& text) {
  const std::string_view intckr = Ticker_Text.empty() ? "" : Intckr_Text(text.ticker_line);
  const std::array<Section, 5> sections{{{{}, Seq_Line.data()},
                                         {{}, Up_To_Nul(text.trailer)},
                                         {INTCKR_LABEL, intckr},
                                         {TICKER_LABEL, Ticker_Text},
                                         {SUBJECT_LABEL, Subject_Text}}};
  size_t length = Story_Text().size();
  bool ends_line = Ends_Line(Story_Text());
  for (const Section& section : sections) {
    if (section.content.empty()) continue;
    length += section.Length() + (ends_line ? 0 : LINE_END.size());
    ends_line = section.Ends_Line();
  }
  const bool own_lines = !Storing_Again && Fits_Stored(length);

  for (const auto& [label, content] : sections) {
    if (content.empty()) continue;
    if (own_lines && !Ends_Line(Story_Text())) Append_Story_Text(LINE_END);
    for (const std::string_view piece : {label, content}) Append_Story_Text(piece);
    if (!label.empty()) Append_Story_Text(LINE_END);
  }
}

// Builds the text, indexes it up to its closing lines, and compresses it.
int Process_Text(const Text_Parts& text) {
  Copy_Story_Headline(text.head);
  if (!Story_Text().ends_with(BLANK_LINE)) {
    Append_Story_Text(text.head.empty() ? BLANK_LINE : LINE_END);
  }
  Append_Story_Body(text.body);
  const std::string_view words = Story_Text();

  // Indexing goes on beside the compression, unless it may add to the ticker line. A text that is
  // kept as stored needs none.
  int rc = Intl_Tickers_On ? Index_Story_Words(words) : DB_OK;
  Append_Closing_Lines(text);
  const bool compressing = Kept_Story_Bytes.empty();
  if (compressing) Start_Compression(Story_Text(), Packed_Text_Buf);
  if (!Intl_Tickers_On) rc = Index_Story_Words(words);
  if (compressing) Finish_Compression();
  return rc;
}

STORY_RECORD Record_Of(const NEW_STORY_HDR& hdr, const STORY_PARTS& parts) {
  STORY_RECORD record = Blank_Story_Record();
  record.story_time = hdr.story_time;
  record.headline = hdr.headline;
  if (Seq_Line[0] != '\0') {
    std::shift_right(record.headline.begin(), record.headline.end(), SEQ_PREFIX_LENGTH);
    std::copy_n(&Seq_Line[SEQ_PREFIX_START], SEQ_PREFIX_LENGTH, record.headline.begin());
  }
  record.feedId = hdr.feedId;
  record.prf_hits = hdr.prf_hits;
  record.date = parts.date;
  record.name_key = Make_Key11(hdr.feedId, parts.seq);
  record.take_ref = parts.take_ref;
  record.take_key = Make_Key11(hdr.feedId, parts.take_seq);
  record.link_key = parts.link_key;
  return record;
}

// How far the indexes reach, and which take has been chained to the story, so that a story refused
// at any step leaves the pack as if it had never come.
struct Story_Marks {
  Header_Terms terms = Count_Header_Terms();
  Word_Marks words = Count_Words();
  Older_Take older_take = {};
};

// The indexes are told what the story added under the number that the next story is to get. A
// take whose links cannot be put back points at that number; its failure has been given already.
void Forget_Story(const Story_Marks& marks) {
  Forget_Words(marks.words);
  Forget_Header_Terms(marks.terms);
  std::ignore = Unlink_Take(marks.older_take);
}

// Stores the finished text and the story's record, and ties the story to its take or its link.
int Store_Story(Const_Bytes stybuf, NEW_STORY_HDR& hdr, STORY_ID prev_take,
                const STORY_BMS* link_bitmap, Older_Take& older_take) {
  const auto parts = Load<STORY_PARTS>(stybuf);
  const Link_Candidate take{.feed = static_cast<u8>(parts.feedId),
                            .key = parts.link_key,
                            .continued = parts.continued != 0,
                            .id = {CURPACK.cur_packid, CURPACK.cur_hdr->stor},
                            .minute = hdr.story_time.Minute_Of_Day(),
                            .bitmap = link_bitmap};
  const int link = !Is_Link_Story && prev_take.Is_None() ? Find_Link(take) : NOT_LINKED;
  // A text kept as stored has its EM/LNM block, if any, already.
  const bool has_block = link != NOT_LINKED && link_bitmap != nullptr &&
                         (!Kept_Story_Bytes.empty() || Append_Emlnm_Block(stybuf));

  STORY_RECORD record = Record_Of(hdr, parts);
  hdr.new_id = take.id;
  if (!prev_take.Is_None()) {
    if (const int rc = Link_Take(record, prev_take, take.id, older_take)) return rc;
  }
  if (const int rc = Add_Story_Record(record, parts.temporary == 1)) return rc;

  Last_Story_Minute = take.minute;
  Last_Story_Hdr = {hdr.story_time, hdr.headline, hdr.feedId, take.id};
  Link_Story(link, take);
  hdr.headline = record.headline;
  return has_block ? 1 : 0;
}

}  // namespace

bool Is_Storable_Feed(u8 feed) { return Has_Feed_Slot(feed) || (Storing_Again && feed != 0); }

int Process_Story(Const_Bytes stybuf, NEW_STORY_HDR& hdr, STORY_ID prev_take,
                  const STORY_BMS* link_bitmap) {
  Number_Filter_Mode = Number_Filter::Off;
  Stop_Indexing = false;
  Stpa_Flag = false;
  if (!Has_Room_For_Story(*CURPACK.cur_hdr)) return DB_PACK_FULL;

  Story_Feed_Id = hdr.feedId;
  if (!Is_Storable_Feed(hdr.feedId) || stybuf.size() < sizeof(STORY_PARTS)) return DB_OUT_OF_RANGE;
  const auto parts = Load<STORY_PARTS>(stybuf);
  const auto text = Text_Parts_Of(stybuf, parts);
  if (!text) return DB_OUT_OF_RANGE;

  Choose_Index_Filters(hdr);
  Format_Seq_Line(parts);
  Story_Marks marks;
  int rc = Index_Header_Lines(*text);
  if (rc == DB_OK) rc = Process_Text(*text);
  if (rc == DB_OK) rc = Store_Story(stybuf, hdr, prev_take, link_bitmap, marks.older_take);
  if (rc < 0) Forget_Story(marks);
  return rc;
}

}  // namespace karvelon

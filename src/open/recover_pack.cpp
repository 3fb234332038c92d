#include "open/recover_pack.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "format/keys.h"
#include "format/stored_story.h"
#include "ingest/links/link_file.h"
#include "ingest/links/linking.h"
#include "ingest/parse/story_text.h"
#include "ingest/process_story.h"
#include "ingest/reading/story_layout.h"
#include "ingest/story_state.h"
#include "open/lost_stories.h"
#include "platform/host/console.h"
#include "platform/log.h"
#include "rollover/pack_save.h"
#include "storage/files/transfer.h"
#include "storage/story_store.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "storage/tables/users.h"

namespace karvelon {
namespace {

// The header that the interrupted save wrote with its mark: it names every story stored until then.
std::optional<PACK_HDR> Interrupted_Hdr;
std::optional<u16> Closed_Pack;  // to be marked complete on the disk

// What the links saved with the pack knew of its stories. The records learn of a link only when it
// is released.
struct Saved_Link {
  LINK_REFS refs;
  std::optional<STORY_BMS> bitmap;
};
std::map<u16, Saved_Link> Saved_Links;

u32 Lost_Stories = 0;  // of those that the header named

// What the disk holds of the pack's stories: those of the header, and behind them those that quick
// saves wrote since, as far as the table of text offsets names them. The table is the pack's own in
// this turn: the roll-over that entered the pack emptied it, and every save writes it whole.
struct Stored_Pack {
  u16 pack = 0;
  PACK_HDR hdr{};
  u16 first = 0;    // the first story to be stored again; those before it are in memory
  u16 stories = 0;  // of the header, and those that the table names behind them
  std::vector<u16> offsets;
  std::vector<u32> text_starts;  // where the text of each story begins, then where the last ends
  std::vector<STORY_RECORD> records;
  std::vector<u8> texts;
  u32 not_before = 0;  // the time of the newest story in the pack before

  bool Is_Later(u16 story) const { return story >= hdr.stor; }
};

// The stories that the table names: up to the last offset that is set.
u16 Named_Stories(std::span<const u16> offsets) {
  const auto set = std::find_if(offsets.rbegin(), std::prev(offsets.rend()),
                                [](u16 offset) { return offset != 0; });
  return static_cast<u16>(std::prev(offsets.rend()) - set);
}

// The texts lie back to back from the start of the area, each as long as its offsets say; the
// difference wraps just as the offsets do where a story runs on into the next segment. So the
// header's segments and text size are not needed, which a cut in its write may have left as the
// save before had them.
void Place_Texts(Stored_Pack& stored) {
  u32 end = 0;
  stored.text_starts.push_back(end);
  for (u16 story = 0; story < stored.stories; ++story) {
    end += static_cast<u16>(stored.offsets[story + 1] - stored.offsets[story]);
    stored.text_starts.push_back(end);
  }
}

int Count_Stored_Stories(Stored_Pack& stored) {
  if (const int rc = Allocating([&] { stored.offsets.resize(MAX_STORIES + 1); })) return rc;
  if (const int rc = Read_Region(Text_Offsets_Area(stored.pack), Bytes_Of(stored.offsets))) {
    return Fail(rc);
  }
  stored.stories = std::max(stored.hdr.stor, Named_Stories(stored.offsets));
  return DB_OK;
}

int Read_Stored_Pack(Stored_Pack& stored) {
  if (const int rc = Count_Stored_Stories(stored)) return rc;
  if (stored.stories == stored.first) return DB_OK;
  if (const int rc = Allocating([&] {
        Place_Texts(stored);
        stored.records.resize(stored.stories);
        stored.texts.resize(std::min(stored.text_starts.back(), TEXT_AREA_SIZE));
      })) {
    return rc;
  }
  const u16 count = stored.stories - stored.first;
  const std::initializer_list<std::pair<Region, Bytes>> areas{
      {Records_Area(stored.pack).Items<STORY_RECORD>(stored.first, count),
       Bytes_Of(std::span(stored.records).subspan(stored.first))},
      {Text_Area(stored.pack), Bytes_Of(stored.texts)},
  };
  for (const auto& [region, bytes] : areas) {
    if (const int rc = Read_Region(region, bytes)) return Fail(rc);
  }
  return DB_OK;
}

// Where a story's text lies: behind the text of the story before.
Text_Extent Extent_Of(const Stored_Pack& stored, u16 story) {
  return {stored.text_starts[story],
          static_cast<u16>(stored.offsets[story + 1] - stored.offsets[story])};
}

// The stored form of a story's text, if it lies within the texts read and is sound: its LZW block,
// and perhaps an EM/LNM block.
std::optional<Const_Bytes> Stored_Text(const Stored_Pack& stored, u16 story) {
  const Text_Extent extent = Extent_Of(stored, story);
  if (extent.length <= sizeof(LZW_BLOCK) || extent.length >= TEXT_LIMIT ||
      extent.position + extent.length > stored.texts.size()) {
    return std::nullopt;
  }
  const Const_Bytes bytes = Bytes_Of(stored.texts).subspan(extent.position, extent.length);
  if (!Has_Sound_Text_Block(bytes)) return std::nullopt;
  const Const_Bytes tail = Tail_Of(bytes);
  if (!tail.empty() && !Emlnm_Of(tail)) return std::nullopt;
  return bytes;
}

// Whether the record agrees with what the header says of the story: its feed, the day it came
// on, and the date it bears. A record of the pack's turn before, or none at all, hardly does.
bool Fits_Header(const PACK_HDR& hdr, u16 story, const STORY_RECORD& record) {
  const auto days = std::span(hdr.daytab).subspan(1, hdr.dt);
  const auto day =
      std::ranges::find_if(days, [&](DAY_ENTRY entry) { return story <= entry.story; });
  if (hdr.dt == 0 || day == days.end()) return false;
  const u32 arrived = record.story_time.Date();
  const bool opens_day = story == 0 || (day != days.begin() && story == (day - 1)->story + 1);
  if (opens_day ? arrived != day->date : arrived > day->date) return false;
  // A roll-over marks the pack closed once all of it is on the disk (Mark_Closed), and sorts its
  // dates in that mark: a cut in the middle of it leaves a table that lists some twice and others
  // not at all.
  if (hdr.state == PACK_CLOSED) return true;
  const auto dates = std::span(hdr.datetab).first(hdr.ndates);
  return std::ranges::any_of(
      dates, [&](DATE_ENTRY entry) { return entry.day_index == Date_Index(record.date); });
}

// Whether the record is one that storing wrote for the story. Of a later story the header knows
// nothing. A pack that an older program entered may still have in its table the stories of its
// turn before, all older than those of the pack before it; so is the first of an empty pack.
bool Fits(const Stored_Pack& stored, u16 story, const STORY_RECORD& record) {
  if (!Is_Storable_Feed(record.feedId) || Split_Key11(record.name_key).feed != record.feedId) {
    return false;
  }
  if (!stored.Is_Later(story)) return Fits_Header(stored.hdr, story, record);
  return story != 0 || Db_Time_To_Secs(record.story_time) >= stored.not_before;
}

// The record as storing would have described the story: a story that begins a link says so.
STORY_RECORD Described(const STORY_RECORD& record, u16 story) {
  STORY_RECORD described = record;
  if (const auto link = Saved_Links.find(story); link != Saved_Links.end()) {
    constexpr STORY_ID SOME_STORY{0, 0};
    described.link_refs = link->second.refs;
    const bool ends_link = link->second.refs.next.Is_None() && !link->second.refs.last.Is_None();
    if (!ends_link) described.link_refs.next = SOME_STORY;
  }
  return described;
}

// A next story that the disk does not hold counts for nothing. The open clears its name on the disk
// once the pack is stored (Forget_Lost_Stories), and an open that was cut short after that reads
// the record so: both store the story alike.
STORY_RECORD Without_Unstored(const Stored_Pack& stored, STORY_RECORD record) {
  const auto unstored = [&](STORY_ID id) {
    return id.pack == stored.pack && id.story >= stored.stories;
  };
  if (unstored(record.link_refs.next)) record.link_refs.next = NO_STORY;
  if (unstored(record.take_links.next)) record.take_links.next = NO_STORY;
  return record;
}

// Expands the text and lays it out as Process_Story takes it in, for its indexes: the stored bytes
// are kept as they are. The pack's indexes may be half written here, so the text alone decides
// whether a label glued into the body's last line begins a section.
bool Lay_Out(const STORY_RECORD& record, Const_Bytes stored, bool temporary, Bytes stybuf,
             std::vector<char>& text) {
  const size_t length = Lzw_Text_Length(stored);
  if (length >= text.size() || Lzw_Expand(stored, std::span(text).first(length + 1)) != 0) {
    return false;
  }
  STORY_PARTS parts{};
  parts.head_off = sizeof parts;
  Store(stybuf, 0, parts);
  return Lay_Out_Stored_Story(record, {text.data(), length}, temporary, stybuf) == DB_OK;
}

// What the service does behind each story: the release of the links that have closed. Not the
// quick save: its table of text offsets would wipe out on the disk those of the stories still to
// come, should the open be cut short too. The records that it would write are there already.
int Release_Closed_Links() {
  while (Find_Closed_Link(Last_Story_Minute)) {
    if (const int rc = Main_Result(Release_Link(Selected_Link))) return rc;
  }
  return DB_OK;
}

// Stores the story with the bytes that the disk holds for its text, not those that its laid-out
// text would give: the layout moves labelled lines of the body, and a text of another length would
// move every later one, over texts that the records and header on the disk still name. Kept so,
// storing the pack again writes each text where it lay.
int Process_Kept_Story(Const_Bytes stybuf, NEW_STORY_HDR& hdr, STORY_ID prev_take,
                       const STORY_BMS* link_bitmap, Const_Bytes stored) {
  Kept_Story_Bytes = stored;
  const int rc = Process_Story(stybuf, hdr, prev_take, link_bitmap);
  Kept_Story_Bytes = {};
  return rc;
}

struct Work_Buffers {
  std::vector<u8> stybuf;
  std::vector<char> text;
};

// Whether the story is in the pack again, under its number, as it was stored.
bool Store_Again(const Stored_Pack& stored, u16 story, Work_Buffers& work) {
  const STORY_RECORD record = Without_Unstored(stored, stored.records[story]);
  const std::optional<Const_Bytes> text = Stored_Text(stored, story);
  if (!text || !Fits(stored, story, record)) return false;
  // A story that brought its link a bitmap was stored with an EM/LNM block.
  const auto link = Saved_Links.find(story);
  const bool brought_bitmap =
      link != Saved_Links.end() && link->second.bitmap && Emlnm_Of(Tail_Of(*text)).has_value();
  const STORY_BMS* bitmap = brought_bitmap ? &*link->second.bitmap : nullptr;
  // Of a later story the disk does not say whether it was temporary, unless it is a link's story,
  // which always is; and it was live.
  const bool temporary = stored.Is_Later(story) ? Is_Generated_Link_Story(record, true)
                                                : Bms_Test(stored.hdr.tempbms, story);
  if (!Lay_Out(Described(record, story), *text, temporary, work.stybuf, work.text)) {
    return false;
  }
  NEW_STORY_HDR hdr = Stored_Story_Header(record);
  // A link's story was stored as one: its words are not indexed, and it joins no link.
  Is_Link_Story = Is_Generated_Link_Story(record, temporary);
  const int rc = Process_Kept_Story(work.stybuf, hdr, record.take_links.prev, bitmap, *text);
  if (rc < 0 || hdr.new_id != STORY_ID{stored.pack, story}) return false;
  if (!stored.Is_Later(story) && !Bms_Test(stored.hdr.livebms, story)) {
    Bms_Clear(CURPACK.cur_hdr->livebms, story);
  }
  return Release_Closed_Links() == DB_OK;
}

void Name_Lost_Stories(const Stored_Pack& stored, u16 first) {
  for (u16 story = first; story < stored.hdr.stor; ++story) {
    const std::string_view headline = Headline_Text(stored.records[story].headline);
    Log_Msg(Format("Story (%u,%u) lost in an interrupted save: %.*s", stored.pack, story,
                   static_cast<int>(headline.size()), headline.data()),
            "WARNING");
    ++Lost_Stories;
  }
}

int Store_All_Again(Stored_Pack& stored) {
  Work_Buffers work;
  if (const int rc = Allocating([&] {
        work.stybuf.resize(STYBUF_SIZE);
        work.text.resize(TEXT_LIMIT + 1);
      })) {
    return rc;
  }
  const bool coding = std::exchange(New_Subject_Coding, stored.hdr.format == New_Pack_Format);
  const bool again = std::exchange(Storing_Again, true);
  const bool link_story = Is_Link_Story;
  u16 kept = stored.first;
  // A story behind one that is lost would take its number, and its takes and links would point
  // astray.
  while (kept < stored.stories && Store_Again(stored, kept, work)) ++kept;
  New_Subject_Coding = coding;
  Storing_Again = again;
  Is_Link_Story = link_story;

  Name_Lost_Stories(stored, kept);
  Log_Msg(
      Format("Pack %u: %u of %u stories kept after an interruption, %u of them saved quickly",
             stored.pack, kept, stored.stories, std::max(kept, stored.hdr.stor) - stored.hdr.stor),
      kept == stored.stories ? "INFO" : "WARNING");
  return DB_OK;
}

int Read_Newest_Time(u16 pack, u32& time) {
  const PACK_HDR& hdr = Pack_Hdrs[pack];
  if (!hdr.Holds_Stories()) return DB_OK;
  STORY_RECORD newest{};
  const Region place = Records_Area(pack).Items<STORY_RECORD>(hdr.stor - 1, 1);
  if (const int rc = Read_Region(place, Bytes_Of(newest))) return Fail(rc);
  time = Db_Time_To_Secs(newest.story_time);
  return DB_OK;
}

// Once Main's pack is marked complete no open stores it again; the save has what storing it again
// gave the Backup on the Backup's disk first.
int Save_Recovered() {
  const int rc = Main_Result(Save_Pack());
  return rc == DB_OK ? DB_OK : Fail(rc);
}

int Complete_Closed_Pack() {
  const u16 pack = *std::exchange(Closed_Pack, std::nullopt);
  const int rc = Write_Mark(pack, Copy::Main);
  return rc == DB_OK ? DB_OK : Fail(rc);
}

// The current pack, as far as the open has its stories in memory: none of an interrupted save, and
// without one all that the last full save left.
Stored_Pack Current_Pack() {
  const bool interrupted = Interrupted_Hdr.has_value();
  Stored_Pack stored;
  stored.pack = CURPACK.cur_packid;
  stored.hdr = interrupted ? *Interrupted_Hdr : *CURPACK.cur_hdr;
  stored.first = interrupted ? 0 : stored.hdr.stor;
  return stored;
}

}  // namespace

void Note_Pack_Header(u16 pack, PACK_HDR& hdr) {
  if (!Keep_Interrupted_Saves || hdr.state == PACK_COMPLETE || hdr.stor == 0) return;
  if (pack == CURPACK.cur_packid) {
    if (Is_Within_Bounds(hdr)) {
      Interrupted_Hdr = hdr;
    } else {
      Log_Msg(Format("Pack %u: the header of an interrupted save is damaged", pack), "WARNING");
    }
  } else if (hdr.state == PACK_CLOSED && pack == Pack_Before(CURPACK.cur_packid)) {
    // The ring moved on only once all that the roll-over wrote was on the disk.
    hdr.state = PACK_COMPLETE;
    Closed_Pack = pack;
  }
}

void Note_Saved_Links() {
  if (!Interrupted_Hdr) return;
  const u16 pack = CURPACK.cur_packid;
  // A table that a cut left damaged tells nothing; the stories are stored again without it.
  if (Load_Link_Hdr(pack) != DB_OK) return;
  for (u16 story = 0; story < Interrupted_Hdr->stor; ++story) {
    const auto refs = Get_Link_Info(Db_Links, {pack, story});
    if (!refs) continue;
    const STORY_BMS* bitmap = Find_Link_Bitmap(Db_Links, {pack, story});
    Saved_Links[story] = {*refs, bitmap ? std::optional(*bitmap) : std::nullopt};
  }
}

u32 Stories_Lost_On_Open() { return Lost_Stories; }

int Find_Interrupted_Save(bool& found) {
  found = Closed_Pack || Interrupted_Hdr;
  if (found || !Keep_Interrupted_Saves) return DB_OK;
  Stored_Pack stored = Current_Pack();
  if (const int rc = Count_Stored_Stories(stored)) return rc;
  found = stored.stories != stored.first;
  return DB_OK;
}

int Recover_Interrupted_Save() {
  if (const int rc = Closed_Pack ? Complete_Closed_Pack() : DB_OK) return rc;
  if (!Keep_Interrupted_Saves) return DB_OK;
  Stored_Pack stored = Current_Pack();
  Interrupted_Hdr.reset();
  if (const int rc = Read_Stored_Pack(stored)) return rc;
  if (stored.stories == stored.first) return Forget_Lost_Stories();
  if (stored.hdr.stor == 0) {
    if (const int rc = Read_Newest_Time(Pack_Before(stored.pack), stored.not_before)) return rc;
  }
  if (const int rc = Store_All_Again(stored)) return rc;
  Saved_Links.clear();
  if (const int rc = Forget_Lost_Stories()) return rc;
  return Save_Recovered();
}

}  // namespace karvelon

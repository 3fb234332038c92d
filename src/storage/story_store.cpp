/*
 * Moves story texts between memory and the np files. Save_Story_Text appends a packed story to the
 * cache, flushing it first when room runs out; Read_Story finds a text through two neighbouring
 * offsets and takes it from the cache or the file. The header's txtsize is not raised here, so a
 * cached story counts only once the caller has raised it.
 */
#include "storage/story_store.h"

#include <algorithm>

#include "format/stored_story.h"
#include "platform/host/console.h"
#include "storage/settings.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

// The bytes of the text area from Text_Cache_Base on, beginning with story Text_Cache_First.
std::vector<u8> Np_Text_Cache;
u32 Text_Cache_Base = 0;
u32 Text_Cache_Len = 0;
u16 Text_Cache_First = 0;

Mutex& Cache_Mutex() { return Db_Files[Np_Slot(CURPACK.cur_packid).file].mutex; }

// The story in Story_Text_Buf as it is to be stored.
Const_Bytes Pack_Story() {
  const Const_Bytes story = Bytes_Of(Story_Text_Buf, Story_Text_Len);
  // What the compressor did not take in follows the packed block unchanged. With 900 bytes in
  // Story_Text_Buf, a text length of 800 and 500 stored, the last 100 go to offset 500 and the
  // result is 600 bytes.
  const Const_Bytes tail = story.subspan(Lzw_Text_Length(Packed_Text_Buf));
  const u16 stored = Load<LZW_BLOCK>(Packed_Text_Buf).stored;
  std::ranges::copy(tail, Packed_Text_Buf.begin() + stored);
  if (Verbose_On && !tail.empty()) Print("Saving EM/LNM info for %zu bytes\n", tail.size());
  return Bytes_Of(Packed_Text_Buf, stored + tail.size());
}

int Read_Text(STORY_ID id, u32 position, Bytes bytes) {
  const Region place = Text_Area(id.pack).Slice(position, bytes.size());
  // The lock covers both the choice and the copy, since a flush in between could empty the cache
  // that was chosen.
  const Lock lock(Db_Files[place.file].mutex);
  if (id.pack != CURPACK.cur_packid || id.story < Text_Cache_First) {
    return Read_Region(place, bytes);
  }
  // With base 5000 and length 300, a request for 150 bytes at 5200 ends at 5350, past 5300, and is
  // refused.
  if (position < Text_Cache_Base || position + bytes.size() > Text_Cache_Base + Text_Cache_Len) {
    return DB_READ_FAILED;
  }
  std::copy_n(Np_Text_Cache.begin() + (position - Text_Cache_Base), bytes.size(), bytes.begin());
  return DB_OK;
}

}  // namespace

int Alloc_Text_Buffers() {
  return Allocating([] {
    Alloc_Table(Np_Text_Cache, TEXT_LIMIT);
    Alloc_Table(Story_Text_Buf, STORY_TEXT_BUF_SIZE);
    Alloc_Table(Packed_Text_Buf, STORY_TEXT_BUF_SIZE + sizeof(LZW_BLOCK));
  });
}

void Reset_Text_Cache() {
  const Lock lock(Cache_Mutex());
  Text_Cache_First = CURPACK.cur_hdr->stor;
  Text_Cache_Base = CURPACK.cur_hdr->txtsize;
  Text_Cache_Len = 0;
}

int Save_Story_Text(Save_Kind kind) {
  const Const_Bytes stored = Kept_Story_Bytes.empty() ? Pack_Story() : Kept_Story_Bytes;
  // TEXT_LIMIT is the cache's whole size, so a story that passes here fits once the cache is
  // empty.
  if (stored.size() >= TEXT_LIMIT) return DB_TOO_LONG;
  if (CURPACK.cur_hdr->txtsize + stored.size() >= TEXT_AREA_SIZE) return DB_PACK_FULL;

  const Lock lock(Cache_Mutex());
  // This drops the text of a story that was refused after it had come this far.
  Text_Cache_Len = CURPACK.cur_hdr->txtsize - Text_Cache_Base;
  if (Text_Cache_Len + stored.size() > Np_Text_Cache.size()) {
    // Reset_Text_Cache locks this mutex again while it is held here, so Mutex must let its owner
    // lock it twice.
    if (const int rc = Main_Result(Flush_Text_Buffer(kind))) return rc;
    Reset_Text_Cache();  // the room is needed in every kind of save
  }
  std::copy_n(stored.begin(), stored.size(), Np_Text_Cache.begin() + Text_Cache_Len);
  Text_Cache_Len += stored.size();
  return static_cast<int>(stored.size());
}

int Flush_Text_Buffer(Save_Kind kind) {
  assert(kind != Save_Kind::Closing);  // a closing pack's texts are flushed while it is filling
  if (Text_Cache_Len == 0) return DB_OK;
  const Region place = Text_Area(CURPACK.cur_packid).Slice(Text_Cache_Base, Text_Cache_Len);
  const Const_Bytes texts = Bytes_Of(Np_Text_Cache, Text_Cache_Len);
  // A failure returns before the reset, so the cache keeps its texts.
  if (const int rc = Write_Region(place, texts, Copies_Of(Table_Group::Stories, kind))) return rc;
  if (kind != Save_Kind::Sole_Use) Reset_Text_Cache();
  return DB_OK;
}

int Read_Story_Offsets(u16 pack, u16 first, std::span<u16> offsets) {
  // The table has one entry more than a pack has stories, so the two entries that Read_Story wants
  // for story MAX_STORIES - 1 are still in range.
  if (pack >= npacks || first + offsets.size() > MAX_STORIES + 1) return DB_OUT_OF_RANGE;
  if (pack != CURPACK.cur_packid) {
    return Read_Region(Text_Offsets_Area(pack).Items<u16>(first, offsets.size()),
                       Bytes_Of(offsets));
  }
  std::copy_n(CURPACK.text_offsets.begin() + first, offsets.size(), offsets.begin());
  return DB_OK;
}

int Read_Story(STORY_ID id, Stored_Story& story) {
  story = {};
  if (!Is_Stored(id)) return DB_OUT_OF_RANGE;
  std::array<u16, 2> offsets{};
  if (const int rc = Read_Story_Offsets(id.pack, id.story, offsets)) return rc;
  const auto extent = Locate_Text(Pack_Hdrs[id.pack], id.story, offsets[0], offsets[1]);
  if (!extent) return DB_BAD_SETUP;
  if (extent->length > TEXT_LIMIT || extent->length <= sizeof(LZW_BLOCK)) return DB_OUT_OF_RANGE;

  std::vector<u8> bytes;
  if (const int rc = Allocating_Quietly([&] { bytes.resize(extent->length); })) return rc;
  if (const int rc = Read_Text(id, extent->position, bytes)) return rc;
  if (!Has_Sound_Text_Block(bytes)) return DB_READ_FAILED;

  // The story is filled only after the check, so the failures above leave it empty.
  story.bytes = std::move(bytes);
  const auto emlnm = Emlnm_Of(Tail_Of(story.bytes));
  if (emlnm) story.table_pos = story.bytes.size() - emlnm->bytes.size();
  return emlnm && emlnm->extra.size() == sizeof(PROFILE_BMS) ? story.table_pos : 1;
}

}  // namespace karvelon

/*
 * Brings one old story's text from its stored form into the story in hand. The pack header and two
 * neighbouring offsets give the place of the bytes, which are read into work_buf and unpacked from
 * there into stybuf, link_bitmap and text. The pack's headers and text offsets must be loaded
 * before the call, since the lookup relies on them.
 */
#include "cleanup/backup/old_texts.h"

#include <algorithm>

#include "cleanup/timing.h"
#include "format/stored_story.h"
#include "ingest/reading/story_layout.h"
#include "platform/host/console.h"
#include "storage/settings.h"
#include "storage/status.h"

namespace karvelon {
namespace {

// What is stored behind a text is of use only while the story's link is still in the table.
int Settle_Tail(const Old_Packs& old, STORY_ID id, Const_Bytes tail, STORY_PARTS& parts,
                Story_In_Hand& story) {
  // A distance of 0 or 1 counts as recent. From 2 on, no link is looked up, so link_bitmap stays
  // the null that the caller set and the tail is dropped.
  const bool recent = Ring_Distance(id.pack, old.live_pack) < 2;
  if (recent) story.link_bitmap = Find_Link_Bitmap(old.links, id);
  const bool keep = story.link_bitmap != nullptr && Is_Marked_Emlnm(tail);
  if (keep) {
    const std::optional<Emlnm_View> emlnm = Emlnm_Of(tail);
    if (!emlnm) return DB_READ_FAILED;
    Carry_Emlnm(*emlnm, parts, story.stybuf);
  }
  if (Verbose_On) {
    Print("%s EM/LNM info (%zu) bytes for story (%u,%u)!\n", keep ? "Keeping" : "Discarding",
          tail.size(), id.pack, id.story);
  }
  return DB_OK;
}

int Unpack_Story(const Old_Packs& old, STORY_ID id, Const_Bytes stored, Story_In_Hand& story) {
  if (!Has_Sound_Text_Block(stored)) return DB_READ_FAILED;
  STORY_PARTS parts{};
  parts.head_off = sizeof parts;
  story.link_bitmap = nullptr;
  if (const Const_Bytes tail = Tail_Of(stored); !tail.empty()) {
    if (const int rc = Settle_Tail(old, id, tail, parts, story)) return rc;
  }
  // Stored only after the tail is settled, because carrying EM/LNM parts over works on this same
  // table.
  Store(story.stybuf, 0, parts);

  const size_t length = Lzw_Text_Length(stored);
  // The sum may equal STYBUF_SIZE but not exceed it. It is tested before expanding, so an
  // oversized text is refused before text_buf is written.
  if (parts.head_off + length + LAYOUT_GROWTH > STYBUF_SIZE) return DB_READ_FAILED;
  const std::span text(story.text_buf.data(), length);
  if (Lzw_Expand(stored, text) != DB_OK) return DB_OUT_OF_RANGE;
  story.text = Up_To_Nul({text.data(), text.size()});
  return DB_OK;
}

}  // namespace

Text_Result Read_Story_Text(Old_Packs& old, STORY_ID id, Story_In_Hand& story) {
  const std::optional<Text_Extent> extent = Locate_Text(
      old.pack_hdrs[id.pack], id.story, old.text_offsets[id.story], old.text_offsets[id.story + 1]);
  if (!extent || extent->length >= TEXT_LIMIT) return {DB_BAD_SETUP, true};

  const Region place = Text_Area(id.pack).Slice(extent->position, extent->length);
  const Bytes stored = Bytes_Of(story.work_buf, place.size);
  if (const int rc = Read_Old_Np(old, place, stored)) return {rc, false};

  const int rc = Timed(old.expand_ms, [&] { return Unpack_Story(old, id, stored, story); });
  return {rc, rc != DB_OK};
}

}  // namespace karvelon

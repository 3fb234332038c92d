// The Backup's packs, from which the old stories are read. Nothing here writes to the Backup.
#pragma once

#include <array>
#include <vector>

#include "cleanup/status_file.h"
#include "format/layout.h"
#include "ingest/records/link_table.h"
#include "platform/host/file.h"

namespace karvelon {

// The records that are read at a time, and also the stories between two quick saves.
constexpr u16 RECORDS_PER_BLOCK = 409;

struct Old_Packs {
  u16 first_pack;  // of the range
  u16 live_pack;
  std::array<File, NP_FILES> backup_np;
  std::array<BMS_SUM, MAX_PACKS> user0_sums;  // of the stories that user 0's profiles hit
  Link_Table links;                           // as they stood when the live pack was saved

  // Private copies of the headers. Their `livebms` serve as keep bitmaps: Load_Cleanup_Pack takes
  // out the stories that the rules delete, and a merge takes out the later takes.
  std::vector<PACK_HDR> pack_hdrs;
  std::array<u16, MAX_STORIES + 1> text_offsets;  // of the pack loaded last

  // The stories of one pack that its symbol or subject index names, read when a story first asks.
  struct Named_Stories {
    u16 pack = NONE;
    STORY_BMS stories;
  };
  Named_Stories with_tickers;
  Named_Stories with_subjects;

  std::array<STORY_RECORD, RECORDS_PER_BLOCK> hdlbuf;
  STORY_ID hdlbuf_first = NO_STORY;

  u32 read_time_ms;
  u32 expand_ms;

  bool Holds(STORY_ID id) const {
    return id.pack < npacks && pack_hdrs[id.pack].Holds_Stories() &&
           id.story < pack_hdrs[id.pack].stor;
  }
};

// The same for the np files, which stay open, and with the time added to `read_time_ms`.
[[nodiscard]] int Read_Old_Np(Old_Packs& old, Region region, Bytes bytes);

// Reads the headers, user 0's counts and the live pack's links, and opens the np files. A header
// beyond its bounds is DB_READ_FAILED.
[[nodiscard]] int Open_Old_Packs(Old_Packs& old, const CLEANUP_STATUS& status);

// Makes the pack's keep bitmap and reads its text offsets. An unfinished pack comes out empty.
[[nodiscard]] int Load_Cleanup_Pack(Old_Packs& old, u16 pack);

// Whether storing indexed, for a story of the Backup, the section that `label` begins. It writes a
// ticker or subject section only for a story that it indexed tickers or subjects for, and then
// always, so the pack's index tells. A page line is indexed nowhere, and an index that cannot be
// read tells nothing: there this is true, and the text alone decides.
bool Has_Indexed_Section(Old_Packs& old, STORY_ID id, std::string_view label);

void Close_Cleanup_Np_Files(Old_Packs& old);

}  // namespace karvelon

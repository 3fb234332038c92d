#include "cleanup/backup/range_stories.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "format/stored_story.h"
#include "platform/host/console.h"
#include "platform/log.h"
#include "storage/files/transfer.h"
#include "storage/status.h"
#include "storage/tables/memory.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

// What a story holds of its own: all but the references that later stories write into it.
constexpr size_t OWN_FIELDS = offsetof(STORY_RECORD, link_refs);

using Reader = int (*)(Region, Bytes);

// One copy's first stories of a pack, as its files hold them.
struct Pack_Copy {
  const PACK_HDR& hdr;
  std::vector<u16> offsets;  // one more than the stories
  std::vector<STORY_RECORD> records;
  std::vector<u8> texts;  // the text area up to the end of the last of them

  std::optional<Text_Extent> Extent(u16 story) const {
    return Locate_Text(hdr, story, offsets[story], offsets[story + 1]);
  }

  std::optional<Const_Bytes> Stored(u16 story) const {
    const std::optional<Text_Extent> extent = Extent(story);
    if (!extent) return std::nullopt;
    return Bytes_Of(texts).subspan(extent->position, extent->length);
  }
};

u32 Texts_End(const Pack_Copy& copy) {
  u32 end = 0;
  for (u16 story = 0; story < copy.records.size(); ++story) {
    if (const std::optional<Text_Extent> extent = copy.Extent(story)) {
      end = std::max(end, extent->position + extent->length);
    }
  }
  return end;
}

// The texts lie back to back, so they are read in one piece.
int Read_Copy(Reader read, u16 pack, u16 stories, Pack_Copy& copy) {
  if (const int rc = Allocating([&] {
        copy.offsets.resize(size_t{stories} + 1);
        copy.records.resize(stories);
      })) {
    return rc;
  }
  if (const int rc = read(Text_Offsets_Area(pack), Bytes_Of(copy.offsets))) return rc;
  if (const int rc = read(Records_Area(pack), Bytes_Of(copy.records))) return rc;
  if (const int rc = Allocating([&] { copy.texts.resize(Texts_End(copy)); })) return rc;
  return read(Text_Area(pack), Bytes_Of(copy.texts));
}

Const_Bytes Own_Fields(const STORY_RECORD& record) { return Bytes_Of(record).first(OWN_FIELDS); }

enum class Part { None, Record, Text, Marks };
constexpr std::array PART_NAMES{"", "record", "text", "live or temporary bit"};

// The part of a story that the Backup holds otherwise than Main. A story whose text Main cannot
// read either is lost whichever copy it comes from.
Part Difference(const Pack_Copy& main, const Pack_Copy& backup, u16 story) {
  const std::optional<Const_Bytes> text = main.Stored(story);
  if (!text || !Has_Sound_Text_Block(*text)) return Part::None;
  if (!std::ranges::equal(Own_Fields(main.records[story]), Own_Fields(backup.records[story]))) {
    return Part::Record;
  }
  const std::optional<Const_Bytes> copied = backup.Stored(story);
  if (!copied || !std::ranges::equal(*text, *copied)) return Part::Text;
  const auto marks = [story](const PACK_HDR& hdr) {
    return std::pair(Bms_Test(hdr.livebms, story), Bms_Test(hdr.tempbms, story));
  };
  return marks(main.hdr) == marks(backup.hdr) ? Part::None : Part::Marks;
}

}  // namespace

int Compare_Pack_Stories(u16 pack, const PACK_HDR& own) {
  const PACK_HDR& hdr = Pack_Hdrs[pack];
  if (!hdr.Holds_Stories()) return DB_OK;
  Pack_Copy main{hdr, {}, {}, {}};
  Pack_Copy backup{own, {}, {}, {}};
  for (const auto& [copy, read] :
       {std::pair(&main, &Read_Region), std::pair(&backup, &Read_Backup_Region)}) {
    if (const int rc = Read_Copy(read, pack, hdr.stor, *copy)) {
      Log_Error(Format("cannot compare the stories of pack %u <rc=%d>", pack, rc));
      return rc;
    }
  }
  for (u16 story = 0; story < hdr.stor; ++story) {
    const Part part = Difference(main, backup, story);
    if (part == Part::None) continue;
    const Db_File file = part == Part::Marks ? HEADER_NP : Np_Slot(pack).file;
    Log_Error(Format("the Backup's %s of story(%u,%u) in %s differs from Main's",
                     PART_NAMES[static_cast<size_t>(part)], pack, story, Db_File_Names[file]));
    return DB_INCONSISTENT;
  }
  return DB_OK;
}

}  // namespace karvelon

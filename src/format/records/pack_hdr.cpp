/*
 * Starts a header with the fixed slot layout, checks one against the capacities of its tables, and
 * finds a story's text by pairing its segment from segtab with its 16-bit offset.
 */
#include "format/records/pack_hdr.h"

namespace karvelon {

void Init_Pack_Hdr(PACK_HDR& hdr) {
  hdr = {};
  hdr.format = New_Pack_Format;
  hdr.hdroff = RECORDS_OFFSET;
  hdr.txtoff = TEXT_AREA_OFFSET;
  // The first segment counts as begun at story 0, which the cleared segtab already says.
  hdr.nseg = 1;
}

bool Is_Within_Bounds(const PACK_HDR& hdr) {
  const bool stories = hdr.hdroff == RECORDS_OFFSET && hdr.txtoff == TEXT_AREA_OFFSET &&
                       hdr.stor <= MAX_STORIES && hdr.nseg >= 1 && hdr.nseg <= MAX_SEGMENTS &&
                       hdr.txtsize < TEXT_AREA_SIZE;
  const bool times = hdr.dt <= MAX_DAYS && hdr.time <= MAX_MINUTES && hdr.ndates <= MAX_DATES;
  const bool terms =
      hdr.subj <= MAX_SUBJ_REFS && hdr.syms <= MAX_SYM_REFS && hdr.lsym <= MAX_LOCAL_SYMS;
  const bool words = hdr.cwrd <= CORE_CODES && hdr.cdbuf <= MAX_CORE_BLOCKS &&
                     hdr.lwrd <= MAX_LOCAL_WORDS && hdr.lbyte <= LOCAL_TEXT_SIZE &&
                     hdr.gwrd <= MAX_WORD_REFS && hdr.wrefs <= MAX_WORD_REFS &&
                     hdr.lgdbf <= MAX_WORD_BLOCKS;
  return stories && times && terms && words;
}

std::optional<Text_Extent> Locate_Text(const PACK_HDR& hdr, u16 story, u16 offset,
                                       u16 next_offset) {
  // The span takes in the entry that closes the last segment, so nseg must first have passed
  // Is_Within_Bounds.
  const int segment = Find_Segment(story, std::span(hdr.segtab).first(hdr.nseg + 1));
  if (segment < 0) return std::nullopt;
  // The difference wraps just as the offsets do when a story runs on into the next segment.
  const Text_Extent extent{segment * SEGMENT_SIZE + offset, static_cast<u16>(next_offset - offset)};
  // Offset 65000 with next offset 100 gives length 636.
  if (extent.position + extent.length > TEXT_AREA_SIZE) return std::nullopt;
  return extent;
}

}  // namespace karvelon

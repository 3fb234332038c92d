/*
 * Works out one figure per story from all the words of an index and picks the stories whose figure
 * exceeds a threshold. Count_Hits goes through the heads in portions and Count_Word adds each
 * word's occurrences to a table that they share. Search_Dict owns that table and drops it on any
 * failure, since it may then be half filled.
 */
#include "search/evaluate/words/word_statistics.h"

#include "platform/host/console.h"
#include "search/evaluate/read_room.h"
#include "search/evaluate/words/occurrences.h"
#include "storage/story_store.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

constexpr u32 DENSITY_UNIT = 512;
// The most occurrences that a rare word has.
constexpr u16 RARE_IN_CURRENT_PACK = 4;
constexpr u16 RARE_IN_CLOSED_PACK = 5;

// Which words of an index count towards a story's figure, and how.
struct Tally {
  Word_Index index;
  size_t heads;  // the first so many
  u16 most_occurrences;
  // When false, every occurrence adds one to its story.
  bool once_per_story;
};

int Count_Word(const Pack_Word& word, bool once_per_story, std::span<u32> figures) {
  Occurrence_Reader reader(word, Occurrence_Reader::STORIES_ONLY);
  // NONE is no story's number, so the first occurrence counts. The value is kept across batches:
  // stories 3, 3, 7 add one each to 3 and 7 even if a batch ends between the 3s.
  u16 previous = NONE;
  while (reader.Next()) {
    for (const u16 story : reader.Stories()) {
      if (!once_per_story || story != previous) ++figures[story];
      previous = story;
    }
  }
  return reader.Status();
}

int Count_Hits(u16 pack, const Tally& tally, std::span<u32> figures) {
  Read_Room<WORD_REF> room;
  // Core heads thus come in one read, and a longer index in portions of CORE_WORDS.
  if (const int rc = room.Allocate(std::min<size_t>(CORE_WORDS, tally.heads))) return rc;
  const std::span buffer = room.Entries();
  for (size_t first = 0; first < tally.heads; first += buffer.size()) {
    const std::span heads = buffer.first(std::min(buffer.size(), tally.heads - first));
    if (const int rc = Read_Heads(pack, tally.index, first, heads)) return rc;
    for (const WORD_REF& head : heads) {
      // Frequent words are passed over before any of their occurrences is read.
      if (head.count > tally.most_occurrences) continue;
      if (const int rc = Count_Word({pack, tally.index, head}, tally.once_per_story, figures)) {
        return rc;
      }
    }
  }
  return DB_OK;
}

}  // namespace

int Core_Hit_Density(u16 pack, std::span<u32> figures) {
  const u16 stories = Pack_Hdrs[pack].stor;
  if (Pack_Hdrs[pack].cwrd == 0) return DB_OK;
  // Stopping at CORE_WORDS leaves out the function words, whose heads come after.
  const Tally core_hits{Word_Index::Core, CORE_WORDS, MAX_OCCURRENCES, false};
  if (const int rc = Count_Hits(pack, core_hits, figures)) return rc;

  std::vector<u16> offsets;
  // One offset more than there are stories, as a size is the difference between neighbours.
  if (const int rc = Allocating([&] { offsets.resize(stories + 1); })) {
    Print("Insufficient Memory!\n");
    return rc;
  }
  if (const int rc = Read_Story_Offsets(pack, 0, offsets)) return rc;
  for (u16 story = 0; story < stories; ++story) {
    // The u16 result wraps: from 65000 to 464 is 1000 bytes. The divisor is then 2, and it is
    // never zero.
    const u16 size = offsets[story + 1] - offsets[story];  // right across a segment's end as well
    figures[story] /= size / DENSITY_UNIT + 1;
  }
  return DB_OK;
}

int Count_Rare_Word_Hits(u16 pack, std::span<u32> figures) {
  const u16 rare = pack == CURPACK.cur_packid ? RARE_IN_CURRENT_PACK : RARE_IN_CLOSED_PACK;
  return Count_Hits(pack, {Word_Index::Other, Pack_Hdrs[pack].wrefs, rare, true}, figures);
}

STORY_BMS Search_Dict(u16 pack, const QUERY& query) {
  const bool by_density = query.subj_lo != 0;
  const u16 threshold = by_density ? query.subj_lo : query.subj_hi;
  if (threshold == 0) return {};

  std::vector<u32> figures;
  // Sized by MAX_STORIES rather than by the pack's own count, because the reader guarantees only
  // that limit for the numbers used as indexes.
  if (Allocating([&] { figures.resize(MAX_STORIES); }) != DB_OK) {
    Print("ERROR: Insufficient Memory at Search_Dict()!\n");
    return {};
  }
  const int rc = by_density ? Core_Hit_Density(pack, figures) : Count_Rare_Word_Hits(pack, figures);
  if (rc != DB_OK) return {};

  STORY_BMS stories{};
  for (u16 story = 0; story < Pack_Hdrs[pack].stor; ++story) {
    // Strictly above: a threshold of 3 takes a figure of 4.
    if (figures[story] > threshold) Bms_Set(stories, story);
  }
  return stories;
}

}  // namespace karvelon

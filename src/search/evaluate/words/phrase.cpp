// The rarest word, the anchor, gives the places at which the phrase may start. Every other word
// then strikes out those at which it is missing, in one pass: both lists are in the same order.
#include "search/evaluate/words/phrase.h"

#include <vector>

#include "storage/tables/memory.h"

namespace karvelon {
namespace {

// A story and a position in it as one number, which sorts as occurrences do.
using Place = u32;
constexpr Place Place_Of(u16 story, u16 position) { return Place{story} << 16 | position; }
constexpr u16 Story_Of(Place place) { return place >> 16; }
constexpr u16 Position_Of(Place place) { return static_cast<u16>(place); }

// A merge in progress. It moves the starts that a word confirms to the front.
struct Merge {
  std::span<Place> starts;
  size_t decided = 0;
  size_t confirmed = 0;

  bool Is_Done() const { return decided == starts.size(); }
};

// `starts` has room for all of the anchor's occurrences.
int Collect_Anchor_Postings(const Phrase_Word& anchor, const STORY_BMS& wanted,
                            std::vector<Place>& starts) {
  Occurrence_Reader reader(anchor.word, Occurrence_Reader::WITH_POSITIONS);
  while (reader.Next()) {
    const std::span stories = reader.Stories();
    const std::span positions = reader.Positions();
    for (size_t i = 0; i < stories.size(); ++i) {
      if (positions[i] < anchor.offset || !Bms_Test(wanted, stories[i])) continue;
      starts.push_back(Place_Of(stories[i], positions[i]) - anchor.offset);
    }
  }
  return reader.Status();
}

// A stride is searched whole: that takes a few vector instructions and no branch.
constexpr size_t STRIDE = 32;

// Whether a place is among `count` of a batch's occurrences.
bool Holds(const Occurrence_Reader& batch, size_t first, size_t count, Place place) {
  const u16 story = Story_Of(place);
  const u16 position = Position_Of(place);
  u16 matches = 0;
  for (size_t i = 0; i < count; ++i) {
    const u16 apart =
        (batch.Stories()[first + i] ^ story) | (batch.Positions()[first + i] ^ position);
    matches += apart == 0 ? 1 : 0;
  }
  return matches != 0;
}

// Decides every start that a batch of the word's occurrences reaches.
//
// A word's places differ and rise through its batches, as the starts and the places sought do.
// Once the occurrence before `end` is not below the place sought, the STRIDE occurrences before
// `end` hold it if the batch does: `end` only ever passed occurrences below the place sought at the
// time, which was no greater. No story has so many words that an offset carries a position into the
// next story.
void Filter_Phrase_Candidates(const Occurrence_Reader& batch, u8 offset, Merge& merge) {
  const size_t size = batch.Stories().size();
  const auto place = [&](size_t i) { return Place_Of(batch.Stories()[i], batch.Positions()[i]); };

  for (size_t end = std::min(STRIDE, size); !merge.Is_Done(); ++merge.decided) {
    const Place start = merge.starts[merge.decided];
    const Place sought = start + offset;
    for (; place(end - 1) < sought; end = std::min(end + STRIDE, size)) {
      if (end == size) return;
    }
    const bool confirmed =
        end >= STRIDE ? Holds(batch, end - STRIDE, STRIDE, sought) : Holds(batch, 0, end, sought);
    merge.starts[merge.confirmed] = start;
    merge.confirmed += confirmed ? 1 : 0;
  }
}

int Filter_Phrase_Word(const Phrase_Word& word, std::vector<Place>& starts) {
  Merge merge{starts};
  Occurrence_Reader reader(word.word, Occurrence_Reader::WITH_POSITIONS);
  while (!merge.Is_Done() && reader.Next()) Filter_Phrase_Candidates(reader, word.offset, merge);
  starts.resize(merge.confirmed);
  return reader.Status();
}

}  // namespace

int Match_Phrase(std::span<Phrase_Word> words, const STORY_BMS& wanted, STORY_BMS& found) {
  if (words.empty()) return DB_OK;
  // The rarer words go first, since they strike out most for the least reading.
  std::ranges::sort(words, {}, [](const Phrase_Word& entry) { return entry.word.Occurrences(); });
  const Phrase_Word& anchor = words.front();

  std::vector<Place> starts;
  if (const int rc = Allocating([&] { starts.reserve(anchor.word.Occurrences()); })) return rc;
  if (const int rc = Collect_Anchor_Postings(anchor, wanted, starts)) return rc;
  for (const Phrase_Word& word : words.subspan(1)) {
    if (const int rc = Filter_Phrase_Word(word, starts)) return rc;
  }
  for (const Place start : starts) Bms_Set(found, Story_Of(start));
  return DB_OK;
}

}  // namespace karvelon

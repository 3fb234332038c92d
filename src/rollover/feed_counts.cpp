/*
 * Splits the current pack's contents over the feeds. Count_Feed_Stories must run first, since the
 * other counts find a story's feed through the story_slots that it fills. A story that several
 * feeds share is counted in `stories` for each of them, but its text, subjects and words go to the
 * lowest of their slots alone.
 */
#include "rollover/feed_counts.h"

#include <bitset>

#include "storage/tables/cur_area.h"

namespace karvelon {
namespace {

// Visits the story of each occurrence of a word, in the order of their arrival.
void For_Each_Story(const WORD_REF& head, auto visit) {
  visit(head.story);
  // The head itself holds the first occurrence, so a count of 5 leaves 4 for the blocks. What the
  // last block holds beyond that is ignored.
  int left = head.count - 1;
  for (u16 block = head.block; block < CURPACK.cur_hdr->lgdbf && left > 0;
       block = CURPACK.wblk_next[block]) {
    for (const u16 story : CURPACK.wblk_story[block]) {
      if (left-- > 0) visit(story);
    }
  }
}

}  // namespace

Feed_Counts Count_Feed_Stories() {
  Feed_Counts counts{};
  counts.story_slots.fill(MAX_FEEDS);
  for (u8 slot = 0; slot < MAX_FEEDS; ++slot) {
    Bms_For_Each(CURPACK.src_bms[slot], [&](u16 story) {
      ++counts.feeds[slot].stories;
      counts.story_slots[story] = std::min(counts.story_slots[story], slot);
    });
  }
  return counts;
}

void Count_Feed_Text(Feed_Counts& counts) {
  for (u16 story = 0; story < CURPACK.cur_hdr->stor; ++story) {
    // The difference must stay a u16 to wrap as the offsets do: from 65000 to 500 it gives 1036.
    const u16 length = CURPACK.text_offsets[story + 1] - CURPACK.text_offsets[story];  // they wrap
    counts.feeds[counts.Slot_Of(story)].text_bytes += length;
  }
}

void Count_Feed_Subjects(Feed_Counts& counts) {
  for (const SUBJ_REF ref : std::span(CURPACK.subj_refs).first(CURPACK.cur_hdr->subj)) {
    ++counts.feeds[counts.Slot_Of(ref.story)].subjects;
  }
}

void Count_Feed_Words(Feed_Counts& counts) {
  for (const WORD_REF& head : std::span(CURPACK.word_refs).first(CURPACK.cur_hdr->wrefs)) {
    std::bitset<MAX_FEEDS + 1> seen;
    // A pair is counted when the story changes, which relies on a story's occurrences standing
    // together. Stories 4, 4, 7 of one feed give 3 hits, 2 pairs and 1 word.
    u16 previous = NONE;
    For_Each_Story(head, [&](u16 story) {
      const u8 slot = counts.Slot_Of(story);
      Feed_Count& feed = counts.feeds[slot];
      ++feed.word_hits;
      if (story != previous) ++feed.word_pairs;
      if (!seen[slot]) ++feed.words;
      seen[slot] = true;
      previous = story;
    });
  }
}

}  // namespace karvelon

/*
 * Compares the bitmap, key and tree helpers with simple models or with values worked out by hand.
 * Story bitmaps are checked against a std::set of story numbers, which Bitmap_Of turns into bits.
 * Trees are grown one node at a time through the search itself, and damaged link tables must be
 * told from real ones.
 */
#include <gmock/gmock.h>

#include <random>
#include <set>

#include "format/bitmap.h"
#include "format/keys.h"
#include "format/tree.h"

namespace karvelon::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// With the first and the last story among them now and then.
std::set<u16> Random_Stories(std::mt19937& random, int count) {
  // The draw runs from -100 to 8299 before it is clamped, so 0 stands for 101 of the 8400 values
  // and 8191 for 109. Duplicates collapse, so the set can be smaller than count.
  std::set<u16> stories;
  while (count-- > 0) stories.insert(std::clamp<int>(random() % 8400 - 100, 0, 8191));
  return stories;
}

STORY_BMS Bitmap_Of(const std::set<u16>& stories) {
  STORY_BMS bms{};
  // Lowest bit first: story 10 is bit 2 of byte 1.
  for (const u16 story : stories) bms[story / 8] |= 1 << story % 8;
  return bms;
}

TEST(Bitmaps, CountAndSearchAsASetDoes) {
  std::mt19937 random(1);
  for (const int count : {0, 1, 40, 600}) {
    const std::set<u16> model = Random_Stories(random, count);
    const STORY_BMS bms = Bitmap_Of(model);
    std::vector<u16> visited;
    Bms_For_Each(bms, [&](u16 story) { visited.push_back(story); });
    EXPECT_THAT(visited, ElementsAreArray(model));

    BMS_SUM sum{static_cast<u16>(model.size()), {}};
    // One summary bit covers 128 stories: story 1500 lies in group 11, which is bit 3 of
    // blocks[1].
    for (const u16 story : model) sum.blocks[story / 1024] |= 1 << story / 128 % 8;
    EXPECT_EQ(Bms_Summary(bms), sum);

    u16 below = 0;
    // The step adds the old pos before moving on, so below counts the stories under pos throughout
    // the body.
    for (u16 pos = 0; pos < 8192; below += model.count(pos++)) {
      const auto next = model.lower_bound(pos);
      const auto above = model.upper_bound(pos);
      // Both searches count pos itself as a hit and give 0xFFFF when nothing is left in their
      // direction.
      ASSERT_EQ(Bms_Next(bms, pos), next == model.end() ? 0xFFFF : *next) << pos;
      ASSERT_EQ(Bms_Prev(bms, pos), above == model.begin() ? 0xFFFF : *std::prev(above)) << pos;
      ASSERT_EQ(Bms_Rank(bms, pos, false), below) << pos;
      ASSERT_EQ(Bms_Rank(bms, pos, true), below + model.count(pos)) << pos;
    }
  }
}

TEST(Bitmaps, CombineEveryByteOfAnyLengthAndNoMore) {
  // Every byte pairs 0xCC with 0xAA, which covers all four combinations of two bits. For
  // Bms_And_Not, 0x44 shows that it is the second operand that gets inverted.
  const std::vector<std::pair<void (*)(Bytes, Const_Bytes), u8>> cases{
      {Bms_And, 0x88},
      {Bms_Or, 0xEE},
      {Bms_Xor, 0x66},
      {Bms_And_Not, 0x44},
      {[](Bytes bms, Const_Bytes) { Bms_Not(bms); }, 0x33}};
  for (const auto& [combine, result] : cases) {
    for (const size_t length : {0, 3, 8, 19, 1024}) {
      // The extra byte must keep its 0xCC. Lengths 3 and 19 leave a remainder for a loop that
      // takes eight bytes at a time.
      std::vector<u8> bms(length + 1, 0xCC);
      combine(Bytes_Of(bms, length), std::vector<u8>(length, 0xAA));
      std::vector<u8> expected(length, result);
      expected.push_back(0xCC);
      EXPECT_EQ(bms, expected);
    }
  }
}

TEST(Bitmaps, ARangeIncludesBothEnds) {
  // A single bit, a range with ragged ends around a full byte, exactly one byte, and the whole
  // bitmap.
  for (const auto& [from, to] : {std::pair{5, 5}, {6, 17}, {8, 15}, {0, 8191}}) {
    std::set<u16> stories;
    for (int story = from; story <= to; ++story) stories.insert(story);
    EXPECT_EQ(Bms_Range(from, to), Bitmap_Of(stories));
    EXPECT_EQ(Bms_Count(Bms_Range(from, to)), stories.size());
  }
}

TEST(Segments, AKeyFindsTheBoundAtOrBelowIt) {
  const std::vector<u16> bounds{10, 100, 250};
  // The last bound is also the highest key allowed: 250 still belongs to segment 2, but 251 to
  // none.
  const std::vector<std::pair<u16, int>> cases{{9, -1},  {10, 0},  {99, 0},  {100, 1},
                                               {249, 1}, {250, 2}, {251, -1}};
  for (const auto& [key, segment] : cases) EXPECT_EQ(Find_Segment(key, bounds), segment) << key;
  // A single bound makes no segment, not even for a key equal to it.
  EXPECT_EQ(Find_Segment(10, std::span(bounds).first(1)), -1);
}

TEST(Keys, HaveTheirStoredValuesAndSplitAgain) {
  // 3 * 2048 + 7: the first part takes the low 11 bits. The 24-bit form below keeps it in the low
  // byte, with the second part above it and the third in the top byte.
  EXPECT_EQ(Make_Key11(7, 3), 6151U);
  EXPECT_EQ(Make_Key24(7, 3, 2), 0x02000307U);
  EXPECT_EQ(Split_Key11(Make_Key11(254, 65533)), (Story_Name{254, 65533, 0}));
  EXPECT_EQ(Split_Key24(Make_Key24(254, 65533, 252)), (Story_Name{254, 65533, 252}));
  // Each month counts 31 days and each year 372, from 1990 on: 19920131 gives 2 * 372 + 31 + 31 =
  // 806. The last date still fits in 16 bits.
  EXPECT_THAT((std::array{Date_Index(19900101), Date_Index(19920131), Date_Index(21660131)}),
              ElementsAre(32, 806, 65534));
}

TEST(Trees, NodesHangWhereTheSearchEnded) {
  const std::vector<int> keys{50, 20, 70, 60, 10};
  const auto against = [&](int key) { return [&keys, key](u16 node) { return key - keys[node]; }; };
  std::vector<TREE_LINK> links(keys.size());
  for (u16 node = 0; node < keys.size(); ++node) {
    // Only the nodes below this one are in the tree yet, so the search for a new key ends at the
    // empty link where it belongs, and Attach fills that link.
    const Tree::Place place = Pack_Tree(links, node).Seek(against(keys[node]));
    ASSERT_FALSE(place.found);
    place.Attach(node);
  }
  // Each pair holds the smaller and the larger side. 60 goes right of 50 and left of 70, so node 3
  // hangs on the left of node 2. Node 0 is the root and nobody's child, which leaves 0 free to
  // mean no child.
  EXPECT_EQ(links, (std::vector<TREE_LINK>{{1, 2}, {4, 0}, {3, 0}, {0, 0}, {0, 0}}));
  EXPECT_EQ(Pack_Tree(links, 5).Find(against(60)), 3);
  EXPECT_EQ(Pack_Tree(links, 5).Find(against(65)), std::nullopt);
}

TEST(Trees, OnlyARealTreeIsSound) {
  const std::vector<std::pair<std::vector<TREE_LINK>, bool>> cases{
      {{GLOBAL_LEAF, {0, 2}, GLOBAL_LEAF}, true},
      {{{1, NONE}, {0, 2}, GLOBAL_LEAF}, false},                 // a cycle
      {{GLOBAL_LEAF, {0, 0}, GLOBAL_LEAF}, false},               // a node with two parents
      {{GLOBAL_LEAF, {0, 9}, GLOBAL_LEAF}, false},               // a link beyond the table
      {{GLOBAL_LEAF, {0, 3}, GLOBAL_LEAF, GLOBAL_LEAF}, false},  // a link to a free slot
  };
  for (auto [links, sound] : cases) {
    // The root is node 1 here and node 0 an ordinary child, so a missing child is NONE and not 0.
    // The predicate declares slot 3 free.
    EXPECT_EQ(Global_Tree(links, 3, 1).Is_Sound([](u16 node) { return node != 3; }), sound);
  }
}

}  // namespace
}  // namespace karvelon::test

/*
 * Checks the two searches in a block of sorted words, one for blocks that may be front coded and
 * one for blocks ordered by length first, and the soundness test for damaged blocks. Owned_Block
 * builds a block from literal entries and lends it out as a view.
 */
#include "format/word_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karvelon::test {
namespace {

struct Owned_Block {
  // Entry i lies between offsets i and i + 1, so the leading 0 must be there before the first
  // entry is added.
  Owned_Block(std::initializer_list<std::string> entries) {
    for (const std::string& entry : entries) {
      text += entry;
      offsets.push_back(static_cast<u16>(text.size()));
    }
  }
  // The view borrows both members and must not outlive this object.
  Word_Block View() const { return {offsets, text}; }

  std::vector<u16> offsets{0};
  std::string text;
};

TEST(Word_Block, Finds_Whole_And_Front_Coded_Words) {
  // A lead byte from 0xFC to 0xFF borrows 257 minus its value in letters from the words before:
  // 0xFC takes the 5 of MARKE and adds Y, 0xFF takes MA and adds T. 0xE0 is an ordinary letter
  // that sorts after Z.
  const Owned_Block block{"AB", "MARKET", "\xFCY", "\xFDS", "\xFES", "\xFFT", "ZOO", "\xE0"};
  ASSERT_TRUE(block.View().Is_Sound());

  u16 index = 0;
  for (const char* word : {"AB", "MARKET", "MARKEY", "MARKS", "MARS", "MAT", "ZOO", "\xE0"}) {
    EXPECT_EQ(Find_Word_In_Block(word, block.View()), index++) << word;
  }
  for (const char* word : {"", "A", "M", "MA", "MAR", "MARK", "MARKE", "MARSH", "\xF2"}) {
    EXPECT_EQ(Find_Word_In_Block(word, block.View()), std::nullopt) << word;
  }
  EXPECT_EQ(Find_Word_In_Block("AB", {}), std::nullopt);
}

TEST(Word_Block, Finds_Words_Ordered_By_Length) {
  const std::string too_long(MAX_WORD_LENGTH + 1, 'A');
  const Owned_Block block{"B", "\xE0", "AA", "ZZ", "AAA", too_long};

  u16 index = 0;
  for (const char* word : {"B", "\xE0", "AA", "ZZ", "AAA"}) {
    EXPECT_EQ(Find_Word_In_Block_Len(word, block.View()), index++) << word;
  }
  EXPECT_EQ(Find_Word_In_Block_Len("A", block.View()), std::nullopt);
  // The word is in the block, yet a word above MAX_WORD_LENGTH is not found.
  EXPECT_EQ(Find_Word_In_Block_Len(too_long, block.View()), std::nullopt);
}

TEST(Word_Block, Is_Unsound_When_A_Search_Could_Leave_It) {
  EXPECT_FALSE((Owned_Block{"\xFFS", "ZOO"}.View().Is_Sound())) << "nothing to borrow from";
  // 0xFC needs five letters but MARK has four; that LONGER would have had enough does not count.
  EXPECT_FALSE((Owned_Block{"LONGER", "MARK", "\xFCS"}.View().Is_Sound())) << "borrows too much";

  Owned_Block block{"AB", "CD", "EF"};
  // First an offset that runs backwards, then one beyond the six bytes of text.
  block.offsets = {0, 4, 2, 6};
  EXPECT_FALSE(block.View().Is_Sound());
  block.offsets = {0, 2, 4, 7};
  EXPECT_FALSE(block.View().Is_Sound());
}

}  // namespace
}  // namespace karvelon::test

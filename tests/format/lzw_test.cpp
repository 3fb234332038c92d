/*
 * Checks the LZW coder from both sides: texts must expand to what they were, the stored bytes are
 * pinned by literals or digests, and blocks built by hand or altered must be refused or stay
 * inside their buffer. A block starts with two little-endian 16-bit sizes, the expanded one and
 * the stored one, both counting this four-byte header. Compressed and Expanded wrap the coder for
 * the tests.
 */
#include "format/lzw.h"

#include <gtest/gtest.h>

#include <random>

namespace karvelon::test {
namespace {

using Block = std::vector<u8>;

// In a buffer of exactly the promised size, so that the sanitizer sees any byte beyond it.
Block Compressed(std::string_view text, u32 raw_limit = 0) {
  // Shared by all calls, so each text is compressed over whatever the previous one left in the
  // tables.
  static Lzw_Tables tables;
  Block block(text.size() + 5);
  const u16 stored = Lzw_Compress(text, block, raw_limit, tables);
  return {block.begin(), block.begin() + stored};
}

// With its NUL. Nothing for a block that is refused.
std::optional<std::string> Expanded(const Block& block) {
  const std::string guard(16, '#');
  const size_t length = Lzw_Text_Length(block);
  // The expander is handed the guard as part of its output, so a write past the announced length
  // shows up as a changed '#'. This is checked before the result, and so for refused blocks too.
  std::string text = std::string(length, '?') + guard;
  const int rc = Lzw_Expand(block, text);
  EXPECT_EQ(text.substr(length), guard);
  if (rc != 0) return std::nullopt;
  return text.substr(0, length);
}

std::string Random_Text(size_t length, int letters) {
  std::minstd_rand random;
  std::string text(length, ' ');
  // Takes the highest byte values: 8 letters give 248 to 255, and 255 letters give 1 to 255, so no
  // NUL gets into the text. The generator has its default seed, which the digests depend on.
  for (char& c : text) c = static_cast<char>(256 - letters + random() % letters);
  return text;
}

// FNV-1a. The digests below were taken from an independent coder: they pin the stored stream.
constexpr u32 DIGEST_START = 2166136261;
u32 Digest(const Block& block, u32 digest = DIGEST_START) {
  for (const u8 byte : block) digest = (digest ^ byte) * 16777619;
  return digest;
}

TEST(Lzw, ShortTextsHaveTheirKnownBytes) {
  const std::string forty(40, 'A');
  // 40 is 1+2+...+8 and 4 more, so the codes are 'A', 258 to 264, 260 and the end code 257: ten
  // codes of nine bits fill 12 bytes, and two zero bytes follow.
  EXPECT_EQ(Compressed(forty, 39), (Block{0x2D, 0, 0x12, 0, 0x20, 0xC0, 0xA0, 0x70, 0x48, 0x2C,
                                          0x1A, 0x0F, 0x08, 0x82, 0x40, 0x40, 0, 0}));
  EXPECT_EQ(Compressed(forty, 40).size(), 45U);
  // The five codes 'A', 'B', 258, 260 and 257 would also come to 12 bytes with header and zeros,
  // so nothing is gained and the text stays raw.
  EXPECT_EQ(Compressed("ABABABA", 1), (Block{12, 0, 12, 0, 'A', 'B', 'A', 'B', 'A', 'B', 'A', 0}));
  EXPECT_EQ(Compressed(""), (Block{5, 0, 5, 0, 0}));
}

TEST(Lzw, ATextMayEndAnywhereAroundAChangeOfWidth) {
  const std::string whole = Random_Text(3200, 8);
  u32 digest = DIGEST_START;
  for (size_t length = 0; length < whole.size(); ++length) {
    const std::string text = whole.substr(0, length);
    const Block block = Compressed(text);
    ASSERT_EQ(Expanded(block), text + '\0') << length;
    // Chained through all 3200 blocks, so one constant pins every one of them.
    digest = Digest(block, digest);
  }
  EXPECT_EQ(digest, 0xF82BC2A8);
}

TEST(Lzw, LongTextsKeepTheirStream) {
  const std::vector<std::pair<std::string, u32>> cases{
      {Random_Text(60000, 4), 0x4AFC729C},
      {Random_Text(63000, 16), 0x57A3C709},                          // fills the dictionary
      {Random_Text(30000, 8) + Random_Text(20000, 40), 0xB1B33C04},  // and clears it
      {Random_Text(5000, 255), 0xACADE014},                          // does not shrink
  };
  for (const auto& [text, digest] : cases) {
    const Block block = Compressed(text);
    EXPECT_EQ(Digest(block), digest) << text.size();
    EXPECT_TRUE(Expanded(block) == text + '\0') << text.size();
  }
}

Block Block_Of(u16 total, const std::vector<int>& nine_bit_codes) {
  Block block(4 + nine_bit_codes.size() * 9 / 8 + 2);
  // Packs the codes with their highest bit first: 'A' is 001000001, which gives the byte 0x20 and
  // the top bit of the next one.
  for (size_t bit = 0; bit < nine_bit_codes.size() * 9; ++bit) {
    block[4 + bit / 8] |= (nine_bit_codes[bit / 9] >> (8 - bit % 9) & 1) << (7 - bit % 8);
  }
  Store(block, 0, LZW_BLOCK{total, static_cast<u16>(block.size())});
  return block;
}

TEST(Lzw, ADamagedBlockIsRefused) {
  constexpr int END = 257;
  const std::vector<int> codes{'A', 258, 259, 260, 261, END};
  // The codes stand for 1, 2, 3, 4 and 5 letters, 15 in all; with the NUL and the header that
  // makes 20. Each code after the first names the string that is only just being defined.
  ASSERT_EQ(Expanded(Block_Of(20, codes)), std::string(15, 'A') + '\0');
  const std::vector<std::pair<const char*, Block>> cases{
      {"more text than announced", Block_Of(19, codes)},
      {"no end", Block_Of(2000, {'A', 258, 259, 260, 261})},
      {"a code not yet defined", Block_Of(20, {'A', 259, END})},
      {"a string as the first code", Block_Of(20, {258, END})},
      {"no room for a NUL", {4, 0, 4, 0}},
      {"nothing stored", {20, 0, 4, 0}},
      {"raw, and longer than its bytes", {9, 0, 9, 0, 'A', 0}},
  };
  for (const auto& [damage, block] : cases) EXPECT_EQ(Expanded(block), std::nullopt) << damage;
}

TEST(Lzw, NoFlippedBitLeadsOutsideTheText) {
  const Block sound = Compressed(Random_Text(900, 5));
  for (size_t bit = 0; bit < sound.size() * 8; ++bit) {
    Block block = sound;
    block[bit / 8] ^= 1 << bit % 8;
    if (const auto text = Expanded(block)) {
      // A flip may yield another valid text, but it still has to be terminated. Expanded fills its
      // buffer with '?', so the NUL found here was written by the expander.
      ASSERT_NE(text->find('\0'), std::string::npos) << bit;
    }
  }
}

}  // namespace
}  // namespace karvelon::test

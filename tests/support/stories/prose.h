// Seeded chance, and the news English that is made with it.
#pragma once

#include <random>
#include <string>

#include "platform/host/bytes.h"

namespace karvelon::test {

// Does without the standard distributions, whose results differ from one library to the next.
class Dice {
 public:
  explicit Dice(u32 seed) : engine_(seed) {}

  u32 Below(size_t limit) { return engine_() % limit; }
  bool Percent(u32 chance) { return Below(100) < chance; }
  // A rank below `limit`, rank r about as often as 1 / (r + 1).
  u32 Rank(size_t limit);

  const auto& Favourite(const auto& ranked) { return ranked[Rank(std::size(ranked))]; }
  const auto& Any(const auto& table) { return table[Below(std::size(table))]; }

 private:
  std::mt19937 engine_;
};

std::string Capitals(std::string text);

std::string Make_Headline(Dice& dice, const std::string& company);
// Indented paragraphs in lines of at most 64 characters.
std::string Make_Body(Dice& dice, const std::string& company, u32 sentences);

}  // namespace karvelon::test

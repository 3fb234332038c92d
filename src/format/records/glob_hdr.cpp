/*
 * Sizes an empty global dictionary from the ring: 128 packs give growth 64, 62768 words, 14336
 * symbols and gsect_size of 56491.
 */
#include "format/records/glob_hdr.h"

#include <algorithm>
#include <cmath>

namespace karvelon {

GLOB_HDR Init_Ghdr(u16 npacks) {
  const u32 octets = npacks / 8;
  const auto growth = static_cast<u32>(16.0 * std::sqrt(octets));
  const u32 words = 30000 + 512 * growth;

  GLOB_HDR hdr{};
  hdr.state = GLOB_NEW;
  hdr.max_gwords = std::min(words, 64000U);
  hdr.max_syms = 6144 + 128 * growth;
  hdr.gsect_size = words * 9 / 10;
  return hdr;
}

}  // namespace karvelon

// The service's open, with a pack whose save was cut short and without.
#pragma once

#include "ratios/measure.h"
#include "support/installation/installation.h"
#include "support/stories/story.h"

namespace karvelon::bench {

struct Open_Figures {
  Medians open;  // ours recovers the pack, theirs finds it complete
  size_t stories;
};

// Fills the current pack of `site` with `stories` as far as they go, saves it, and then times
// opens of copies of it, each in a process of its own: with the pack's header marked as being
// saved, and as it is.
Open_Figures Time_Recovering_Open(const test::Installation& site,
                                  std::span<const test::Story> stories, int rounds);

}  // namespace karvelon::bench

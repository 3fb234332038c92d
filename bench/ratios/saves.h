// The service's saves, with the syncs that put each mark on the disk in its order and without them.
#pragma once

#include <span>

#include "ratios/measure.h"
#include "support/installation/installation.h"
#include "support/stories/story.h"

namespace karvelon::bench {

struct Save_Figures {
  Medians full_save;  // ours with the syncs, theirs without
  Medians rollover;
  size_t stories_per_pack;
};

// In a process of its own, which opens the database as the service does, each round stores the
// next stories of `stories` into the current pack, then saves it, then rolls it over: once with
// the syncs and once without. The ring must have room for two packs a round.
Save_Figures Time_Saves(const test::Installation& site, std::span<const test::Story> stories,
                        int rounds);

}  // namespace karvelon::bench

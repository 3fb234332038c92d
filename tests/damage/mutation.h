// Seeded damage to the inputs of an installation.
#pragma once

#include <string>
#include <vector>

#include "support/files.h"
#include "support/stories/prose.h"

namespace karvelon::test {

// Bytes that a reader takes notice of. Most of a database file is room to grow, where damage would
// show nothing.
struct Target {
  std::string file;
  u64 offset;
  size_t size;
};

// The tables of a sound database, each as far as its count goes.
std::vector<Target> Database_Targets(const fs::path& database);

struct Mutation {
  u64 offset;
  std::string bytes;  // none: the file ends at `offset`

  void Apply(const fs::path& file) const;
  std::string Description() const;
};

// One cut or some overwrites within `target`, whose sound content is in `dir`.
std::vector<Mutation> Make_Mutations(Dice& dice, const fs::path& dir, const Target& target);

}  // namespace karvelon::test

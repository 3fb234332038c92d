// Whether the files of a database agree with one another.
#pragma once

#include <string>
#include <vector>

#include "support/files.h"

namespace karvelon::test {

// One line for each rule that the database breaks; none when it is sound. It expects a database at
// rest: after a full save or a roll-over, with no pack marked as being saved.
std::vector<std::string> Check(const fs::path& database);

}  // namespace karvelon::test

// What the service does with a database, in brief.
#pragma once

#include <span>

#include "support/stories/story.h"

namespace karvelon::test {

// Opens the database in this process, reads and searches all of it, stores `more` and rolls over,
// and reads it once again. Gives false as soon as the library refuses a step.
bool Serve_A_Day(std::span<const Story> more);

}  // namespace karvelon::test

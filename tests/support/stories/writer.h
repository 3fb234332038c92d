// Storing stories through the library, as the service does. A step that fails throws.
#pragma once

#include <span>
#include <vector>

#include "support/installation/installation.h"
#include "support/stories/story.h"

namespace karvelon::test {

// In a process of its own: opens the installation, stores the stories behind those that it holds
// and saves the pack. Then makes the Backup, if there is one, a copy of Main. Gives the stories'
// ids. The calling process must not have opened a database.
std::vector<STORY_ID> Fill(const Installation& site, std::span<const Story> stories);

// The single steps, for a process that opens the database itself.

enum class Opening {
  Alone,    // without the server files and the mirror, as the clean-up does
  Service,  // with both
};
// Numbers are indexed, and subjects are taken to be in the new coding.
void Open_Database(Opening opening = Opening::Alone);

// Calls Process_Story once and gives its result; the id is in `input.hdr` afterwards.
[[nodiscard]] int Offer_Story(const Story& story, Story_Input& input);

// Stores a story, rolling over when the pack is full or the story asks for it. Then runs the quick
// save when it is due and releases the links that have closed; no link story is stored.
STORY_ID Store_Story(const Story& story);
std::vector<STORY_ID> Store_Stories(std::span<const Story> stories);

void Roll_Over();
void Save_Database();

}  // namespace karvelon::test

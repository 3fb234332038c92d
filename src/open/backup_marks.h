// Taking up the mirror as an open for the service ends.
#pragma once

namespace karvelon {

// Reads which packs the Backup lacks from its own headers and ring, before anything is mirrored,
// and keeps them so. Then it opens the Backup's np file of the current pack, and marks the pack
// there, since of the current pack only the stories are mirrored as they come, not the indexes:
// until a save has mirrored everything the Backup holds it unfinished. A failure of the Backup's
// fails no open; it disowns, or stops the mirror.
void Start_Mirror();

}  // namespace karvelon

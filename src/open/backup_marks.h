// Taking up the mirror as an open for the service ends.
#pragma once

namespace karvelon {

// Reads which packs the Backup lacks from its own headers and ring, before anything is mirrored,
// and keeps them so. Then it opens the Backup's np file of the current pack, finishes the Backup's
// part of a roll-over that a kill cut short once the Backup held the closed pack whole
// (Finish_Backup_Entry), and marks the current pack there, since of that pack only the stories are
// mirrored as they come, not the indexes: until a save has mirrored everything the Backup holds it
// unfinished. A failure of the Backup's fails no open; it disowns, or stops the mirror.
void Start_Mirror();

// Whether the Backup holds a pack that is marked but still claims its stories, as a service that
// did not stop in order leaves it: its next start and stop would finish it.
[[nodiscard]] bool Backup_Left_Marked();

}  // namespace karvelon

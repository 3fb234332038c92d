// The Backup's files that an open for the service finds cut short.
#pragma once

namespace karvelon {

// Before anything is mirrored, each file of the Backup that is shorter than its layout disowns
// there every pack that relies on a part past its end, and the operator is told once of the file.
// Main goes on, and so does the mirror of the packs that the Backup still holds whole. The packs
// stay disowned until the ring refills them, or a copy of Main makes the Backup whole.
void Disown_What_Short_Backup_Files_Lack();

}  // namespace karvelon

// Opening the database: the one place that wires the library up.
#pragma once

namespace karvelon {

// Finds the files, loads the database into memory and starts the save threads; once per process:
// a second call is refused with DB_BAD_SETUP. A save that a crash cut short is finished, in both
// copies, and the Backup is mirrored from then on.
// With `no_server` the server files stay closed, nothing is mirrored and the user data are not
// synchronised; an interrupted save is then left as it is, unless `recover`, which finishes it as
// the service does, mirror and all. Without it, a status file that says a clean-up is under way
// refuses the open with DB_INCONSISTENT before anything is written. Gives DB_FAILED with db_errno
// set, and then undoes nothing: the process should end.
[[nodiscard]] int Db_Open(bool no_server, bool recover = false);

// The first steps of Db_Open, which need no database file to be sound: the directories, both file
// sets, and "config.np". Gives DB_FAILED with db_errno set.
[[nodiscard]] int Locate_Databases();

}  // namespace karvelon

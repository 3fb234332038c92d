// Checking a loaded current pack once, so that storing and searching need not check at every step.
#pragma once

namespace karvelon {

// Refuses tables whose numbers would lead a walk outside them or in a circle: DB_FAILED with
// db_errno set. Stale links behind the counts are no damage. They are cleared, since new entries
// count on finding their links empty.
[[nodiscard]] int Vet_Cur_Area();

}  // namespace karvelon

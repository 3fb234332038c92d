// Trimmox: carries out the clean-up that the status file requests, or repairs an interrupted one.
#pragma once

#include <span>

namespace karvelon {

// The requester relies on these, odd as they are.
enum Trimmox_Exit : int {
  TRIMMOX_BAD_SWITCH = -1,
  TRIMMOX_UNFINISHED = 0,  // the last copy failed, or a signal came: start the program again
  TRIMMOX_DONE = 1,        // also after an error that the log explains
};

// `args` follow the program's name. The save threads are left waiting, so call End_Process next.
[[nodiscard]] Trimmox_Exit Run_Trimmox(std::span<const char* const> args);

}  // namespace karvelon

// This process, and how it ends.
#pragma once

namespace karvelon {

// Runs the exit list and ends the process. No destructor runs, so the threads that are still
// waiting never see their tables go.
[[noreturn]] void End_Process(int exit_code);

}  // namespace karvelon

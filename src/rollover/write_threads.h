// The table of save jobs, and their threads.
#pragma once

namespace karvelon {

// Gives each job of Write_Jobs its function and a thread, which lasts as long as the process.
// Gives DB_NO_THREAD when one cannot be started; those before it keep running.
[[nodiscard]] int Create_Write_Threads();

}  // namespace karvelon

// "DB.LOG" in the current directory. Every line is echoed to the console, and a line that cannot
// be written is lost without notice: logging never fails its caller.
#pragma once

#include <string>

#include "platform/host/sync.h"

namespace karvelon {

// Held over a whole Log_Msg. Nothing else is locked under it.
inline Mutex Log_Sem;

// Appends a line, after moving a log of more than 64 KiB to "DB.LAG". Banners have no level.
void Log_Msg(const std::string& text, const char* level = "");
void Log_Error(const std::string& text);
// Like Log_Error, but without the mutex and without rotation.
void Log_Error_Direct(const std::string& text);

}  // namespace karvelon

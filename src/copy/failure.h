// How the copy gives up. Nothing is cleaned up: the next run starts by emptying the destination.
#pragma once

#include <string>

#include "platform/host/console.h"
#include "platform/host/process.h"
#include "storage/status.h"

namespace karvelon {

constexpr int COPY_FAILED = -1;

[[noreturn]] inline void Abort_Copy(const char* text) {
  Print("  ERROR(%d): %s!\n", db_errno, text);
  End_Process(COPY_FAILED);
}

// The same, after a line that names what is at fault.
[[noreturn]] inline void Abort_Copy(const char* text, const std::string& cause) {
  Print("%s\n", cause.c_str());
  Abort_Copy(text);
}

}  // namespace karvelon

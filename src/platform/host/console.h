// Formatted text and the console.
#pragma once

#include <string>

namespace karvelon {

[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);

// Writes to standard output at once, so that nothing printed is lost when a signal ends the
// process.
[[gnu::format(printf, 1, 2)]] void Print(const char* format, ...);

// Waits for one character of standard input, or for its end.
void Wait_For_Input();

}  // namespace karvelon

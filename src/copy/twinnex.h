// Twinnex copies a whole database. The source is in the library's place for Main, the destination
// in its place for the Backup; the database is never opened, only its files.
#pragma once

#include <span>
#include <string_view>

namespace karvelon {

// Gives 0 once the copy is on disk. Every failure ends the process.
[[nodiscard]] int Run_Twinnex(std::span<const std::string_view> arguments);

}  // namespace karvelon

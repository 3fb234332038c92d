// Paths as the service writes them: "/srv/db", or "D:\DB" with a drive letter.
#pragma once

#include <string>
#include <string_view>

namespace karvelon {

// Whether the path begins with a letter and a colon.
bool Is_Drive_Path(std::string_view path);

constexpr bool Is_Separator(char c) { return c == '/' || c == '\\'; }

// The separator to append to a directory: a backslash behind a drive path, else a slash.
char Separator_For(std::string_view directory);

// The name under which the operating system knows a path. A backslash always separates. A drive
// letter names an entry of the directory in KARVELON_DRIVES, and such a path is matched without
// regard to case; any other path is taken exactly. Without KARVELON_DRIVES a drive path gives the
// empty name, which no call accepts.
std::string Host_Path(std::string_view path);

}  // namespace karvelon

// Reading and changing the keys of any INI file. Names match without regard to case, and a section
// may occur more than once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace karvelon {

// The first value of a key: at most `most` characters behind its "=", trimmed. A key that is not
// there, in a file that may not be there either, gives `fallback`.
// Without a key, gives the names of the section's keys with a terminator between each two.
std::string Get_Profile_String(std::string_view section, std::optional<std::string_view> key,
                               std::string_view fallback, std::size_t most, std::string_view path);

// The number in the first nine characters of a value, a negative one counting as 0. A missing or
// empty value gives `fallback`.
int Get_Profile_Int(std::string_view section, std::string_view key, int fallback,
                    std::string_view path);

// Sets a key; without a value deletes it; without either deletes all keys of the section. The file
// is replaced in one step, and a failure leaves it as it was.
[[nodiscard]] bool Write_Profile_String(std::string_view section,
                                        std::optional<std::string_view> key,
                                        std::optional<std::string_view> value,
                                        std::string_view path);

}  // namespace karvelon

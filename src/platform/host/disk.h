// Directories as a whole, and the drives they lie on. A drive is a file system: two directories are
// on the same one when Identify gives both the same device.
#pragma once

#include <string_view>

#include "platform/host/bytes.h"

namespace karvelon {

// A whole number of sectors, so that rounding a free count up to sectors cannot wrap.
constexpr u32 MOST_FREE_BYTES = 0xFFFFFE00;

// What this process may still write on the drive of a path, up to MOST_FREE_BYTES; 0 when unknown.
u32 Disk_Free_Bytes(std::string_view path);

// Removes every entry of a directory except its subdirectories and the entry that the path `kept`,
// taken from that directory, names. A link is removed, never followed. Stops at the first failure.
[[nodiscard]] bool Remove_Files_In(std::string_view directory, std::string_view kept = {});

// The bytes that Remove_Files_In would give back to the directory's drive: the blocks of each entry
// whose last link it removes, so that a sparse file counts what it holds, not its length. A file
// that is still open gives its blocks back only once it is closed.
u64 Room_Held_By_Files_In(std::string_view directory, std::string_view kept = {});

}  // namespace karvelon

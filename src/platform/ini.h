// The settings of the service: "KARVELON.INI", the environment behind it, and the home directory.
// Nothing here is locked; settings are read while the process has one thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/host/ipc/blocks.h"

namespace karvelon {

// Chooses the section for Get_Env, by the first 32 characters of its name. While none is chosen,
// or an empty one, the section is "KARVELON".
void Set_Ini_Section(std::string_view name);
std::optional<std::string> Get_Ini_Section();

// A key's value in the INI file; when it is missing or empty there, the environment variable of
// that name. The file is read anew each time.
std::optional<std::string> Get_Env(const std::string& key);
// The same with a host code as its result.
[[nodiscard]] int Scan_Env(const std::string& key, std::string& value);

// The directory in the environment variable KARVELON, ready to have a file name appended. The first
// valid answer is kept for the run.
std::optional<std::string> Get_Home_Dir();
// Drops surrounding white space and a trailing "KARVELON.INI", and ends what is left, if anything,
// with a separator. A drive path is put in upper case. Refuses a blank text or a misplaced colon.
std::optional<std::string> Normalise_Home_Dir(std::string_view text);

// The INI file in the directory of the first /I or -I option of a command line; failing that, in
// the directory that KARVELON names, or in the current one when it is not set.
std::optional<std::string> Find_Ini_File(std::span<const char* const> arguments = {});
// The INI file of a directory, if there is one.
std::optional<std::string> Make_Ini_Path(std::string_view directory);

// Makes a private block of the environment's strings with `extra` + 1 free bytes behind them, from
// `offset` on. Gives a host code: HOST_INVALID when that is too much for a block.
[[nodiscard]] int Copy_Env_Block(Block_Handle& block, u16& offset, u16 extra);

}  // namespace karvelon

// Pipes. A handle is a descriptor, read, written and closed like any other. Results are host codes.
#pragma once

#include <string_view>

#include "platform/host/bytes.h"

namespace karvelon {

// The pipe holds at least `buffer_size` bytes.
[[nodiscard]] int Create_Pipe(int& read_handle, int& write_handle, u16 buffer_size);

// The server's end of a named pipe: a two-way local socket that serves one client at a time.
struct Npipe {
  int handle = -1;  // leads to the client while there is one, and keeps its number throughout
  int listener = -1;
};

enum class Pipe_Mode { Byte_Stream, Messages };

// Clients connect to the Shared_Object_Path of the name, which must be new.
[[nodiscard]] int Create_Npipe(std::string_view name, Npipe& pipe, Pipe_Mode mode);
// Waits for a client.
[[nodiscard]] int Connect_Npipe(const Npipe& pipe);
[[nodiscard]] int Disconnect_Npipe(const Npipe& pipe);

}  // namespace karvelon

/*
 * Makes unnamed pipes, and named ones out of local sockets. An Npipe holds two descriptors: the
 * listener stays put, while the handle is led to a client by Connect_Npipe and back to the
 * listener by Disconnect_Npipe. Callers can therefore keep using one number from client to client.
 */
#include "platform/host/ipc/pipes.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <string>

#include "platform/host/host_code.h"
#include "platform/host/ipc/blocks.h"
#include "platform/host/system_call.h"

namespace karvelon {
namespace {

int Lead_Handle_To(int fd, const Npipe& pipe) {
  // dup3 closes what the handle led to and replaces it in one step, so no other thread can be
  // given the number in between.
  return ::dup3(fd, pipe.handle, O_CLOEXEC) >= 0 ? 0 : Last_Host_Code();
}

}  // namespace

int Create_Pipe(int& read_handle, int& write_handle, u16 buffer_size) {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return Last_Host_Code();
  // The kernel rounds the size up, to a page at least.
  if (::fcntl(ends[0], F_SETPIPE_SZ, int{buffer_size}) < 0) {
    // The code is taken before the closes, which could change errno.
    const int rc = Last_Host_Code();
    for (const int end : ends) ::close(end);
    return rc;
  }
  read_handle = ends[0];
  write_handle = ends[1];
  return 0;
}

int Create_Npipe(std::string_view name, Npipe& pipe, Pipe_Mode mode) {
  const std::string path = Shared_Object_Path(name);
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  // An equal length is refused too, since the terminating zero needs a place; the initializer has
  // already put it there.
  if (path.size() >= sizeof address.sun_path) return HOST_INVALID;
  path.copy(address.sun_path, path.size());

  // SOCK_SEQPACKET keeps the bounds of each message, which SOCK_STREAM does not.
  const int type = mode == Pipe_Mode::Messages ? SOCK_SEQPACKET : SOCK_STREAM;
  const int listener = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
  if (listener < 0) return Last_Host_Code();
  const bool listening =
      ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::listen(listener, 1) == 0;
  // Until a client is connected the handle is a copy of the listener, so polling it shows a client
  // waiting.
  const int handle = listening ? ::fcntl(listener, F_DUPFD_CLOEXEC, 0) : -1;
  if (handle < 0) {
    const int rc = Last_Host_Code();
    ::close(listener);
    return rc;
  }
  pipe = {.handle = handle, .listener = listener};
  return 0;
}

int Connect_Npipe(const Npipe& pipe) {
  const int client =
      Uninterrupted([&] { return ::accept4(pipe.listener, nullptr, nullptr, SOCK_CLOEXEC); });
  if (client < 0) return Last_Host_Code();
  // The handle now keeps the connection open, so the descriptor from accept4 can go.
  const int rc = Lead_Handle_To(client, pipe);
  ::close(client);
  return rc;
}

int Disconnect_Npipe(const Npipe& pipe) { return Lead_Handle_To(pipe.listener, pipe); }

}  // namespace karvelon

// For this folder only: seeing a system call through interrupts and partial counts.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/host/bytes.h"

namespace karvelon {

auto Uninterrupted(auto call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Calls `move(rest, done)` until the block has moved or a call moves nothing. Gives the count, or
// nothing when a call fails.
std::optional<size_t> Move_Bytes(auto block, auto move) {
  size_t done = 0;
  while (done < block.size()) {
    const ssize_t count = Uninterrupted([&] { return move(block.subspan(done), done); });
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    done += count;
  }
  return done;
}

inline bool Write_Fully(int fd, Const_Bytes block) {
  const auto write = [&](Const_Bytes rest, size_t) {
    return ::write(fd, rest.data(), rest.size());
  };
  return Move_Bytes(block, write) == block.size();
}

}  // namespace karvelon

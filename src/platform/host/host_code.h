// The result codes of the platform layer, 0 being success. Messages show them as numbers.
#pragma once

namespace karvelon {

enum Host_Code : int {
  HOST_NOT_FOUND = 2,
  HOST_PATH_NOT_FOUND = 3,
  HOST_TOO_MANY_FILES = 4,
  HOST_ACCESS_DENIED = 5,
  HOST_BAD_HANDLE = 6,
  HOST_NO_MEMORY = 8,
  HOST_FAILURE = 31,
  HOST_END_OF_INPUT = 38,
  HOST_INVALID = 87,
  HOST_DISK_FULL = 112,
  HOST_NO_VARIABLE = 203,
  HOST_NAME_TAKEN = 285,
  HOST_ALREADY_POSTED = 299,
  HOST_NO_PROCESS = 303,
  HOST_BAD_ADDRESS = 487,
  HOST_TIMED_OUT = 640,
};

// The code for the call that has just failed on this thread; never 0.
[[nodiscard]] int Last_Host_Code();

}  // namespace karvelon

/*
 * Translates the errno of a failed call into a Host_Code; ask before another call, such as a
 * close, can change errno.
 */
#include "platform/host/host_code.h"

#include <cerrno>

namespace karvelon {

int Last_Host_Code() {
  switch (errno) {
    case ENOENT: return HOST_NOT_FOUND;
    case ENOTDIR: return HOST_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return HOST_TOO_MANY_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return HOST_ACCESS_DENIED;
    case EBADF: return HOST_BAD_HANDLE;
    case ENOMEM: return HOST_NO_MEMORY;
    case EINVAL:
    case ENAMETOOLONG: return HOST_INVALID;
    case ENOSPC:
    case EDQUOT: return HOST_DISK_FULL;
    case EEXIST:
    case EADDRINUSE: return HOST_NAME_TAKEN;
    case ESRCH: return HOST_NO_PROCESS;
    // Takes in every other errno, even 0, so that a reported failure never looks like success.
    default: return HOST_FAILURE;
  }
}

}  // namespace karvelon

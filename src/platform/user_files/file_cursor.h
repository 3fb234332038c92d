// A file that is worked through from front to back. Results are host codes.
#pragma once

#include "platform/host/file.h"

namespace karvelon {

struct File_Cursor {
  File file;
  u64 position = 0;

  // A file that ends before the block does is HOST_INVALID.
  [[nodiscard]] int Read(Bytes block);
  [[nodiscard]] int Skip(size_t count);
};

// Copies `count` bytes, or as many as the source has left. Prints what fails.
[[nodiscard]] int cmCopyNBytes(File_Cursor& destination, File_Cursor& source, u32 count);

}  // namespace karvelon

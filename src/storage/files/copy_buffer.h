// Copying a run of bytes between two open files, through a buffer that the caller lends.
#pragma once

#include <optional>

#include "platform/host/file.h"

namespace karvelon {

// `buffer` holds at least items * item_size bytes, and stays the caller's.
void Set_Copy_Buffer(Bytes buffer, u16 items, u16 item_size);

// The transfer at which a copy stopped.
struct Copy_Failure {
  int status;  // DB_READ_FAILED or DB_WRITE_FAILED
  u16 item_size;
  u16 items;
  u64 offset;
};

// Copies whole buffers, then the whole items that remain, then the last bytes as one item.
[[nodiscard]] std::optional<Copy_Failure> Copy_Through_Buffer(const File& from, u64 from_offset,
                                                              const File& to, u64 to_offset,
                                                              u64 size);

}  // namespace karvelon

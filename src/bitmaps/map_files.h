// A small file of whole tables that is replaced, never changed in place.
//
// A new version is written to the second file, synced, and renamed over the primary, so a whole
// copy exists at every moment. A reader turns to the second file only when the primary will not
// open.
#pragma once

#include <span>

#include "platform/host/bytes.h"
#include "platform/host/sync.h"

namespace karvelon {

struct Map_Table {
  const char* name;
  Bytes bytes;
};

struct Map_File {
  const char* primary;
  const char* second;
  std::span<const Map_Table> tables;  // back to back, without a header

  // The log's words for this file.
  const char* name_at_open;
  const char* name_in_transfer;
  const char* warning_level;

  Mutex mutex{};  // held over a whole read or write
};

// Both log what went wrong. A failed read may leave the tables partly overwritten; a failed write
// leaves a whole version in place.
[[nodiscard]] int Read_Map_File(Map_File& map);
[[nodiscard]] int Write_Map_File(Map_File& map);

}  // namespace karvelon

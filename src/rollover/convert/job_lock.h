// For a save job that writes several parts of one file.
#pragma once

#include "storage/save_kind.h"

namespace karvelon {

// Holds the file's mutex, so that no reader sees one part without the others.
[[nodiscard]] inline std::unique_lock<Mutex> Lock_For_Job(Db_File file, Save_Kind kind) {
  if (kind == Save_Kind::Sole_Use) return {};
  return std::unique_lock(Db_Files[file].mutex);
}

}  // namespace karvelon

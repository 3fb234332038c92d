// Refusing what a file holds.
#pragma once

#include "format/layout.h"
#include "platform/host/console.h"
#include "storage/status.h"

namespace karvelon {

// Tells the operator which file is at fault, and gives DB_FAILED with `reason` in db_errno.
[[nodiscard]] inline int Refuse_Damaged(const char* file, const std::string& what, int reason) {
  Print("-- ERROR -- %s: %s!\n", file, what.c_str());
  return Fail(reason);
}

[[nodiscard]] inline int Refuse_Damaged(Db_File file, const std::string& what, int reason) {
  return Refuse_Damaged(Db_File_Names[file], what, reason);
}

}  // namespace karvelon

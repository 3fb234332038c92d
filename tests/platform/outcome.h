// What a piece of code prints, and how it ends its process.
#pragma once

#include <unistd.h>

#include <utility>

#include "platform/host/file.h"
#include "support/files.h"
#include "support/sandbox.h"

namespace karvelon::test {

// The exit status, and everything written to standard output: failed expectations too.
using Outcome = std::pair<int, std::string>;

inline Outcome Outcome_Of(const std::function<void()>& body, const std::string& input = "") {
  Put_File("console.in", input);
  const int status = Exit_Status_Of([&] {
    ::dup2(File("console.in", Open_Mode::Read).Descriptor(), STDIN_FILENO);
    ::dup2(File("console.out", Open_Mode::Create).Descriptor(), STDOUT_FILENO);
    body();
  });
  return {status, File_Text("console.out")};
}

}  // namespace karvelon::test

// Running the real programs.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/faults/faults.h"

namespace karvelon::test {

constexpr const char* TRIMMOX = KARVELON_BIN_DIR "/trimmox";
constexpr const char* TWINNEX = KARVELON_BIN_DIR "/twinnex";

// The status of a program that a sanitizer stopped. Their default, 1, is a success of the clean-up.
constexpr int SANITIZER_STATUS = 97;

struct Run_Options {
  std::vector<std::string> args = {};
  std::map<std::string, std::string> env = {};  // added to this process's
  std::string input = {};
  std::vector<Fault> faults = {};
  bool trace = false;  // implied by faults
};

struct Run_Result {
  int status;          // 0 to 255, so -1 is 255; or 128 plus the signal that ended the program
  std::string output;  // standard output and standard error
  Call_Trace trace;
  bool struck;  // whether any fault was reached
};

// Runs in the current directory. A program that hangs is ended by SIGALRM after two minutes.
Run_Result Run_Program(const std::string& program, const Run_Options& options = {});

// A clean-up's rules delete some; its "Total=" line gives how many of how many it examined. Both
// are 0 when it has no such line.
std::pair<size_t, size_t> Deleted_And_Examined(const std::string& output);

}  // namespace karvelon::test

/*
 * Passes the arguments behind the program name to Run_Twinnex, whose result ends the process.
 */
#include <vector>

#include "copy/twinnex.h"
#include "platform/host/process.h"

int main(int argc, char** argv) {
  karvelon::Ignore_Write_Signals();
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  karvelon::End_Process(karvelon::Run_Twinnex(arguments));
}

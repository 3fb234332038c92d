/*
 * Runs the clean-up and hands its exit code to End_Process.
 */
#include "cleanup/driver.h"
#include "platform/host/process.h"

int main(int argc, char** argv) {
  karvelon::Ignore_Write_Signals();
  karvelon::End_Process(karvelon::Run_Trimmox({argv + 1, argv + argc}));
}

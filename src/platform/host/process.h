// This process: who it is, what it was given, and how it ends.
#pragma once

#include <optional>
#include <string>

#include "platform/host/bytes.h"

namespace karvelon {

struct PID_INFO {
  u32 process;
  u32 parent;
  u32 thread;
};
PID_INFO Get_Pid_Info();

std::optional<std::string> Environment_Value(const std::string& name);
// Every "NAME=value" with its terminator, then one more terminator.
std::string Environment_Strings();

// Lets the process hold at least `count` open files, if the system allows. Never lowers the limit.
void Raise_File_Limit(u32 count);

// Has the next `bytes` of allocations come in huge pages, if the system has any: one fault then
// does for hundreds. What is not used costs nothing. Call it before any thread is started.
void Prefer_Huge_Pages(size_t bytes);

enum class Priority_Class : u8 { Idle = 1, Regular = 2, Time_Critical = 3, Server = 4 };

// The calling thread's class in the high byte, and its level above that class in the low byte.
u16 Get_Thread_Priority();
// Gives a host code. Moving to a more urgent class takes privileges.
[[nodiscard]] int Set_Thread_Priority(Priority_Class priority);

// Sets what runs when the process ends, by End_Process or by returning from main. The routine may
// run inside a signal handler, and more than once.
void Set_Exit_Routine(void (*routine)());

// Runs the exit routine and ends the process. No destructor runs, so the threads that are still
// waiting never see their tables go. Safe in a signal handler.
[[noreturn]] void End_Process(int exit_code);

enum class Signal { Ctrl_C, Termination };

// The handler runs with all other signals held back.
[[nodiscard]] bool Set_Signal_Handler(Signal signal, void (*handler)(int));

// Makes a write to a closed pipe, or beyond the limit on a file's size, fail like any other write.
// Left alone, the system would end the process in mid-run, without its exit routine.
void Ignore_Write_Signals();

}  // namespace karvelon

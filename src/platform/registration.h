// The service's process table: one slot in named shared memory for each application, holding the id
// of the process that runs it, or 0. Other processes make the table, and nothing locks it. Results
// are host codes.
#pragma once

#include "platform/host/bytes.h"
#include "platform/host/ipc/blocks.h"

namespace karvelon {

// The clean-up and the copy share an application id, so that each keeps the other out.
constexpr u16 MAINTENANCE_APP = 4;

// Takes the application's slot until the process ends, attaches the shared segments, and makes
// Ctrl-C and termination end the process with `signal_exit_code`. Call it before any thread starts.
//
// Without a process table it gives the code and does none of this; the program may run on. Every
// other failure ends the process:
//   4  the slot cannot be read
//   5  the feed segment cannot be attached
//   6  the slot is taken, and the operator did not overrule that with F1
//   7  the user tables cannot be attached
//   8  a signal handler cannot be set
int Process_Registration(u16 app_id, int signal_exit_code = 0);

// How a program of the service starts: registered if there is a process table, and in any case
// ended by Ctrl-C and termination with `signal_exit_code`, the code that tells its requester that
// the run did not finish. Any failure of Process_Registration but a missing table ends the
// process with that failure's code.
void Register_Program(u16 app_id, int signal_exit_code);

// Clears the slot, whatever it holds by now. Both are safe in a signal handler.
void Registration_Exit_List();
[[noreturn]] void SignalHandler2(int signal);

// Says that the slot is taken, and gives the scan code of the operator's answer: 0 for none.
u8 Other_Session_Popup();

// An application id outside 1 to 16 is HOST_INVALID.
[[nodiscard]] int Get_Pid_Slot(u16 app_id, Block_Handle table, u32& pid);
[[nodiscard]] int Set_Pid_Slot(u16 app_id, Block_Handle table, u32 pid);

// An empty slot is HOST_NO_PROCESS. The table stays open from call to call, until one with an
// invalid application id.
[[nodiscard]] int Get_Registered_Pid(u16 app_id, u32& pid);

// Makes a shared block and gives it to the process that runs an application. When there is no such
// process the block stays allocated; when the giving fails it is freed.
[[nodiscard]] int Give_Shared_Seg(u16 size, u16 app_id, Block_Handle& block, Block_Handle& given);

// The word that the database's parent process publishes, or 0 when it publishes none.
u16 Get_Db_Parent();
// Reads that word. No value of it calls for any action.
void Check_Db_Parent();

// Called when a query has finished. The maintenance programs have nobody to tell.
inline void Notify_Object_Done(u16 /*owner*/, u16 /*object_id*/, u32 /*hits*/) {}

}  // namespace karvelon

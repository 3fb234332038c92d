#include "platform/registration.h"

#include <atomic>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/host/console.h"
#include "platform/host/host_code.h"
#include "platform/host/keyboard.h"
#include "platform/host/process.h"
#include "platform/shared_segments.h"

namespace karvelon {
namespace {

constexpr std::string_view PID_SEGMENT = "\\SHAREMEM\\KVPID20";
constexpr std::string_view DB_PARENT_SEGMENT = "\\sharemem\\dbparent.mem";
constexpr u16 MAX_APPS = 16;

enum Exit_Code {
  EXIT_NO_SLOT = 4,
  EXIT_NO_FEEDS = 5,
  EXIT_SLOT_TAKEN = 6,
  EXIT_NO_USERS = 7,
  EXIT_NO_HANDLER = 8,
};

constexpr const char* CALL_SUPPORT = "Please Contact Karvelon's support personnel\n";

// All that a signal handler needs. It cannot open the table itself, so the slot stays mapped.
std::atomic<u32*> Registered_Slot = nullptr;
std::atomic<int> Signal_Exit_Code = 0;

Block_Handle Kept_Pid_Table = NO_BLOCK;

int Find_Slot(u16 app_id, Block_Handle table, u32*& slot) {
  if (app_id < 1 || app_id > MAX_APPS) return HOST_INVALID;
  const std::span pids = Table_In<u32>(Block_Bytes(table));
  if (pids.size() < MAX_APPS) return HOST_BAD_ADDRESS;
  slot = &pids[app_id - 1];
  return 0;
}

void Attach_Segments(u16 app_id) {
  if (const int rc = Attach_Bmf_Views()) {
    Print("Process Registration Error -- News Feeds Initializaton(%u)\n%s", rc, CALL_SUPPORT);
    End_Process(EXIT_NO_FEEDS);
  }
  if (const int rc = Attach_User_Bmf(app_id)) {
    Print("Process Registration Error -- User Profile and Authorization Initialization(%u)\n", rc);
    End_Process(EXIT_NO_USERS);
  }
}

void Catch_Signal(Signal signal, const char* name) {
  if (Set_Signal_Handler(signal, SignalHandler2)) return;
  Print("Cannot set SignalHandler2 for %s!\n", name);
  End_Process(EXIT_NO_HANDLER);
}

}  // namespace

int Process_Registration(u16 app_id, int signal_exit_code) {
  Block_Handle table = NO_BLOCK;
  if (const int rc = Get_Named_Seg(PID_SEGMENT, table)) return rc;

  u32* slot = nullptr;
  if (const int rc = Find_Slot(app_id, table, slot)) {
    Print("Process Registration Error (%u)\n%s", rc, CALL_SUPPORT);
    End_Process(EXIT_NO_SLOT);
  }
  // The holder may have died, but in the middle of what? That is for the operator to judge.
  const u32 self = Get_Pid_Info().process;
  const u32 holder = std::atomic_ref(*slot);
  if (holder != 0 && holder != self && Other_Session_Popup() != SCAN_F1) {
    End_Process(EXIT_SLOT_TAKEN);
  }
  Attach_Segments(app_id);

  // The slot is taken last, so that no signal finds it taken and nobody there to clear it.
  Registered_Slot = slot;
  Signal_Exit_Code = signal_exit_code;
  Set_Exit_Routine(Registration_Exit_List);
  Catch_Signal(Signal::Ctrl_C, "CRTL-C");
  Catch_Signal(Signal::Termination, "Process Termination");
  return Set_Pid_Slot(app_id, table, self);
}

void Register_Program(u16 app_id, int signal_exit_code) {
  if (Process_Registration(app_id, signal_exit_code) == 0) return;
  // Without a table there is no slot to clear, but a signal must not end the run with a code of
  // its own, which no requester would take for an unfinished run.
  Signal_Exit_Code = signal_exit_code;
  for (const Signal signal : {Signal::Ctrl_C, Signal::Termination}) {
    std::ignore = Set_Signal_Handler(signal, SignalHandler2);
  }
}

void Registration_Exit_List() {
  if (u32* slot = Registered_Slot) std::atomic_ref(*slot).store(0);
}

void SignalHandler2(int /*signal*/) { End_Process(Signal_Exit_Code); }

u8 Other_Session_Popup() {
  Print("This Program is Running in another Session\r\nHIT Any Key ");
  KEY_RECORD key{};
  return Kbd_Read_Char(key) == 0 ? key.scan_code : 0;
}

int Get_Pid_Slot(u16 app_id, Block_Handle table, u32& pid) {
  u32* slot = nullptr;
  if (const int rc = Find_Slot(app_id, table, slot)) return rc;
  pid = std::atomic_ref(*slot);
  return 0;
}

int Set_Pid_Slot(u16 app_id, Block_Handle table, u32 pid) {
  u32* slot = nullptr;
  if (const int rc = Find_Slot(app_id, table, slot)) return rc;
  std::atomic_ref(*slot).store(pid);
  return 0;
}

int Get_Registered_Pid(u16 app_id, u32& pid) {
  if (Kept_Pid_Table == NO_BLOCK) {
    if (const int rc = Get_Named_Seg(PID_SEGMENT, Kept_Pid_Table)) return rc;
  }
  if (const int rc = Get_Pid_Slot(app_id, Kept_Pid_Table, pid)) {
    Free_Seg(std::exchange(Kept_Pid_Table, NO_BLOCK));
    return rc;
  }
  return pid == 0 ? HOST_NO_PROCESS : 0;
}

int Give_Shared_Seg(u16 size, u16 app_id, Block_Handle& block, Block_Handle& given) {
  u32 pid = 0;
  if (const int rc = Alloc_Seg(size, block, Seg_Kind::Giveable)) return rc;
  if (const int rc = Get_Registered_Pid(app_id, pid)) return rc;
  const int rc = Give_Seg(block, pid, given);
  if (rc != 0) Free_Seg(std::exchange(block, NO_BLOCK));
  return rc;
}

u16 Get_Db_Parent() {
  Block_Handle block = NO_BLOCK;
  if (Get_Named_Seg(DB_PARENT_SEGMENT, block) != 0) return 0;
  const Const_Bytes bytes = Block_Bytes(block);
  const u16 word = bytes.size() < sizeof(u16) ? 0 : Load<u16>(bytes);
  Free_Seg(block);
  return word;
}

void Check_Db_Parent() { Get_Db_Parent(); }

}  // namespace karvelon

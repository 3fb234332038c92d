// Semaphores named by handles, for callers that wait on several events or on pipes. They belong to
// this process and last for the run. The library's own locks are the plain values of sync.h.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/host/bytes.h"
#include "platform/host/ipc/pipes.h"

namespace karvelon {

using Sem_Handle = u32;
constexpr Sem_Handle NO_SEM = 0;

// A name, where there is one, must be new. A failure prints its code and gives NO_SEM.
Sem_Handle Create_Event_Sem(bool posted, const std::string& name = "");
Sem_Handle Create_Mutex_Sem(bool owned, const std::string& name = "");

// Each fails on an event that is in that state already.
bool Post_Event_Sem(Sem_Handle event);
bool Reset_Event_Sem(Sem_Handle event);

// A mutex is recursive, and only its owner can release it.
bool Request_Mutex_Sem(Sem_Handle mutex);
bool Release_Mutex_Sem(Sem_Handle mutex);

// ---- These give host codes.

enum class Event_Kind : u16 { Named = 0, Unnamed = 1 };

// The event starts out posted.
[[nodiscard]] int Create_Event_Semaphore(Event_Kind kind, Sem_Handle& event,
                                         const std::string& name);
[[nodiscard]] int Open_Event_Sem(Sem_Handle event);
[[nodiscard]] int Post_Event_Semaphore(Sem_Handle event);
[[nodiscard]] int Post_Event_Semaphore2(Sem_Handle event);

// From now on a wait for the event also ends while the pipe has data, or a client waiting.
[[nodiscard]] int Set_Npipe_Sem(const Npipe& pipe, Sem_Handle event, u16 key);
// The keys of the event's pipes that are in that state.
[[nodiscard]] int Query_Npipe_Sem_State(Sem_Handle event, std::vector<u16>& keys);

struct Muxwait_Entry {
  Sem_Handle event;
  u32 user_value;
};
constexpr u32 WAIT_FOR_EVER = 0xFFFFFFFF;

// Waits for any of the events, and gives the low half of its user value.
[[nodiscard]] int Wait_Muxwait(u16& user_value, std::span<const Muxwait_Entry> entries,
                               u32 timeout_ms);

}  // namespace karvelon

/*
 * Keeps a table of events and mutexes, where a handle is the position in the table plus one.
 * Events are eventfds, so Wait_Muxwait can hand them to one poll along with the pipes that
 * Set_Npipe_Sem attached. Mutexes use a lock of their own and a list of requests, which shows who
 * may release them. Table_Sem guards the table, and no wait for an event or a mutex takes place
 * under it.
 */
#include "platform/host/ipc/semaphores.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <deque>
#include <thread>

#include "platform/host/console.h"
#include "platform/host/host_code.h"
#include "platform/host/sync.h"
#include "platform/host/system_call.h"

namespace karvelon {
namespace {

struct Attached_Pipe {
  int handle;
  u16 key;
};

// An event is a descriptor that is readable while it is posted, so that one poll can wait for
// events and pipes together.
struct Semaphore {
  std::string name;
  // Stays -1 for a mutex, which is how Find tells the two types apart.
  int event = -1;
  std::vector<Attached_Pipe> pipes;
  Mutex mutex;
  // Holds one entry for each nested request, so the mutex is free when this is empty.
  std::vector<std::thread::id> requests;  // not yet released; all are the owner's
};

Mutex Table_Sem;
// Adding at the end of a deque moves no element and nothing is ever removed, so a pointer from
// Find stays good after Table_Sem is released.
std::deque<Semaphore> Semaphores;  // under Table_Sem, apart from each one's own mutex

enum class Sem_Type { Event, Mutex };

Semaphore* Find(Sem_Handle handle, Sem_Type type) {
  // Some callers hold Table_Sem already, so this relies on Mutex being recursive.
  const Lock lock(Table_Sem);
  if (handle == NO_SEM || handle > Semaphores.size()) return nullptr;
  Semaphore& found = Semaphores[handle - 1];
  // A handle of the other type counts as unknown.
  return (found.event >= 0) == (type == Sem_Type::Event) ? &found : nullptr;
}

int Create(Sem_Type type, bool taken, const std::string& name, Sem_Handle& handle) {
  const Lock lock(Table_Sem);
  // Events and mutexes share one set of names; any number may go without one.
  if (!name.empty() && std::ranges::count(Semaphores, name, &Semaphore::name) > 0) {
    return HOST_NAME_TAKEN;
  }
  // The first count is 1 for a posted event and 0 otherwise. EFD_NONBLOCK makes a reset of an
  // unposted event fail instead of wait.
  const int event = type == Sem_Type::Event ? ::eventfd(taken, EFD_NONBLOCK | EFD_CLOEXEC) : -1;
  if (type == Sem_Type::Event && event < 0) return Last_Host_Code();
  Semaphore& made = Semaphores.emplace_back();
  made.name = name;
  made.event = event;
  // A try cannot fail here, and unlike a wait it is in order under Table_Sem.
  if (type == Sem_Type::Mutex && taken && made.mutex.try_lock()) {
    made.requests.push_back(std::this_thread::get_id());
  }
  // Written only on success, so a caller's NO_SEM survives a failure.
  handle = Semaphores.size();
  return 0;
}

pollfd Input_Of(int fd) { return {.fd = fd, .events = POLLIN, .revents = 0}; }

bool Is_Readable(int fd) {
  pollfd input = Input_Of(fd);
  // A timeout of 0 only looks. A hang-up or an error on the descriptor counts as readable too.
  return Uninterrupted([&] { return ::poll(&input, 1, 0); }) == 1;
}

}  // namespace

Sem_Handle Create_Event_Sem(bool posted, const std::string& name) {
  Sem_Handle event = NO_SEM;
  if (const int rc = Create(Sem_Type::Event, posted, name, event)) {
    Print("Cannot CreateEventSem(%s),rc=%d!\n", name.c_str(), rc);
  }
  return event;
}

Sem_Handle Create_Mutex_Sem(bool owned, const std::string& name) {
  Sem_Handle mutex = NO_SEM;
  if (const int rc = Create(Sem_Type::Mutex, owned, name, mutex)) {
    Print("Cannot CreateMutexSem(%s),rc=%d!\n", name.c_str(), rc);
  }
  return mutex;
}

bool Post_Event_Sem(Sem_Handle event) { return Post_Event_Semaphore(event) == 0; }

bool Reset_Event_Sem(Sem_Handle event) {
  const Semaphore* found = Find(event, Sem_Type::Event);
  eventfd_t posts = 0;
  // Reading sets the count back to 0, which ends the posted state.
  return found != nullptr && ::eventfd_read(found->event, &posts) == 0;
}

bool Request_Mutex_Sem(Sem_Handle mutex) {
  Semaphore* found = Find(mutex, Sem_Type::Mutex);
  if (found == nullptr) return false;
  // The wait comes before Table_Sem is taken. Waiting under it would shut out the owner, whose
  // release needs Table_Sem, and neither thread could go on.
  found->mutex.lock();
  const Lock lock(Table_Sem);
  found->requests.push_back(std::this_thread::get_id());
  return true;
}

bool Release_Mutex_Sem(Sem_Handle mutex) {
  const Lock lock(Table_Sem);
  Semaphore* found = Find(mutex, Sem_Type::Mutex);
  if (found == nullptr || found->requests.empty()) return false;
  // Another thread's release is refused here, before it reaches unlock, which only the owning
  // thread may call.
  if (found->requests.back() != std::this_thread::get_id()) return false;
  found->requests.pop_back();
  found->mutex.unlock();
  return true;
}

int Create_Event_Semaphore(Event_Kind kind, Sem_Handle& event, const std::string& name) {
  if (kind > Event_Kind::Unnamed) return HOST_INVALID;
  // The name given with an unnamed event is ignored, so it cannot clash.
  return Create(Sem_Type::Event, true, kind == Event_Kind::Named ? name : "", event);
}

int Open_Event_Sem(Sem_Handle event) {
  return Find(event, Sem_Type::Event) != nullptr ? 0 : HOST_BAD_HANDLE;
}

int Post_Event_Semaphore(Sem_Handle event) {
  // Held across the test and the write, so that of two threads posting at once one gets
  // HOST_ALREADY_POSTED.
  const Lock lock(Table_Sem);
  const Semaphore* found = Find(event, Sem_Type::Event);
  if (found == nullptr) return HOST_BAD_HANDLE;
  if (Is_Readable(found->event)) return HOST_ALREADY_POSTED;
  return ::eventfd_write(found->event, 1) == 0 ? 0 : Last_Host_Code();
}

int Post_Event_Semaphore2(Sem_Handle event) { return Post_Event_Semaphore(event); }

int Set_Npipe_Sem(const Npipe& pipe, Sem_Handle event, u16 key) {
  const Lock lock(Table_Sem);
  Semaphore* found = Find(event, Sem_Type::Event);
  if (found == nullptr || pipe.handle < 0) return HOST_BAD_HANDLE;
  // Stores the handle's number, which stays valid as clients come and go because Connect_Npipe and
  // Disconnect_Npipe keep it.
  found->pipes.push_back({pipe.handle, key});
  return 0;
}

int Query_Npipe_Sem_State(Sem_Handle event, std::vector<u16>& keys) {
  const Lock lock(Table_Sem);
  const Semaphore* found = Find(event, Sem_Type::Event);
  if (found == nullptr) return HOST_BAD_HANDLE;
  keys.clear();
  for (const Attached_Pipe& pipe : found->pipes) {
    // Only looks: the data stays in the pipe, and the next query gives the key again until
    // somebody reads it.
    if (Is_Readable(pipe.handle)) keys.push_back(pipe.key);
  }
  return 0;
}

int Wait_Muxwait(u16& user_value, std::span<const Muxwait_Entry> entries, u32 timeout_ms) {
  std::vector<pollfd> inputs;
  std::vector<u32> values;  // one for each input
  for (const Muxwait_Entry& entry : entries) {
    // Held only while the inputs are gathered, so that others can post during the poll. A pipe
    // attached after this is not seen by the wait under way.
    const Lock lock(Table_Sem);
    const Semaphore* found = Find(entry.event, Sem_Type::Event);
    if (found == nullptr) return HOST_BAD_HANDLE;
    inputs.push_back(Input_Of(found->event));
    for (const Attached_Pipe& pipe : found->pipes) inputs.push_back(Input_Of(pipe.handle));
    // Fills in the value for the event and its pipes together: an event with two pipes and value
    // 7, then a plain event with value 9, give 7, 7, 7, 9.
    values.resize(inputs.size(), entry.user_value);
  }
  const auto timeout = static_cast<int>(timeout_ms);  // WAIT_FOR_EVER becomes poll's -1
  const int ready = Uninterrupted([&] { return ::poll(inputs.data(), inputs.size(), timeout); });
  if (ready <= 0) return ready == 0 ? HOST_TIMED_OUT : Last_Host_Code();
  // When several inputs are ready, the earliest entry wins. The event stays posted, since poll
  // does not read it.
  const auto first = std::ranges::find_if(inputs, &pollfd::revents);
  // Of 0x00020005, 5 is given.
  user_value = static_cast<u16>(values[first - inputs.begin()]);
  return 0;
}

}  // namespace karvelon

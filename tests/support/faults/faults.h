// Failing, cutting short and tracing the system calls of code that knows nothing about it. For a
// real program hand the faults to Run_Program; in this process hold an Interception.
#pragma once

#include <cerrno>
#include <csignal>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "platform/host/bytes.h"

namespace karvelon::test {

// Calls on the console are never touched.
enum class Call : u8 {
  Open,
  Read,
  Write,   // at an offset
  Append,  // as to the log
  Sync,    // of a file or a directory
  Close,
  Stat,    // of an open file
  Rename,  // goes by the old name
  Remove,
};

enum class Effect : u8 {
  Fail,       // gives `error` and does nothing; only a close closes all the same
  Cut_Short,  // half is moved, and then the file has ended or the disk is full
  Partial,    // half is moved, and the rest may follow: correct code does not notice
  Signal,     // `signal` arrives just before the call
  Tear,       // half is moved, and then `signal` arrives
};

struct Fault {
  Call call;
  std::string file = {};  // the last components of the path, as in "np0" or "main/np0"; or any file
  u32 nth = 1;            // among the calls that match, over all threads
  Effect effect = Effect::Fail;
  bool lasting = false;  // also every matching call after that one
  int error = EIO;
  int signal = SIGKILL;
};

struct Traced_Call {
  Call call;
  std::string path;  // absolute
  u64 offset;        // of a read or a write
  u64 size;
  bool struck;        // by a fault
  std::string bytes;  // that a write moved, where the plan keeps a journal

  // Whether the path ends in these components.
  bool Is_On(std::string_view file) const;
};
using Call_Trace = std::vector<Traced_Call>;
std::ostream& operator<<(std::ostream& out, const Traced_Call& traced);

// The fault that strikes call `index` of the trace when the run is repeated. It counts within that
// call's file, since the order among files varies with the threads.
Fault Fault_At(const Call_Trace& trace, size_t index, Effect effect = Effect::Fail);

struct Call_Board;

// Whether the trace keeps the bytes of every write as well, for rebuilding what the disk held.
enum class Journal : u8 { Off, Writes };

// Faults to inject and the calls seen so far, in memory that child processes share. The trace
// therefore survives their being killed.
class Fault_Plan {
 public:
  explicit Fault_Plan(std::span<const Fault> faults, Journal journal = Journal::Off);
  Fault_Plan(const Fault_Plan&) = delete;
  Fault_Plan& operator=(const Fault_Plan&) = delete;
  ~Fault_Plan();

  // In the order in which the calls began.
  Call_Trace Trace() const;
  // Whether any fault has struck.
  bool Struck() const;
  // How many calls have begun so far: the place in the trace that the next one will take.
  size_t Calls() const;

  // The open memory file, which a program started with the preloaded library maps.
  int Descriptor() const { return fd_; }

 protected:
  Call_Board* Board() const { return board_; }

 private:
  int fd_;
  int journal_fd_ = -1;
  Call_Board* board_;
};

// Applies a plan to all threads of this process, and of those forked from it, while it lives.
//
//   const Interception disk({{.call = Call::Write, .nth = 3}});
//   EXPECT_EQ(Rollover_Pack(), -5);
class Interception : public Fault_Plan {
 public:
  explicit Interception(const std::vector<Fault>& faults = {}, Journal journal = Journal::Off);
  ~Interception();
};

}  // namespace karvelon::test

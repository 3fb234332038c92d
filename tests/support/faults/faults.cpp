/*
 * Sets up faults on a board in shared memory and reads back the calls recorded there. A Fault_Plan
 * owns the board and the optional journal of written bytes; an Interception also makes its board
 * the one that this process obeys. Fault_At closes the circle by turning a call from one trace
 * into a fault for a later run.
 */
#include "support/faults/faults.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "support/faults/board.h"

namespace karvelon::test {
namespace {

// The run may be repeated in another sandbox, whose name is two components below the root.
std::string Within_Sandbox(const std::string& path) {
  // "/tmp/box/db/header.np" becomes "db/header.np".
  const size_t end = path.find('/', path.find('/', 1) + 1);
  return end == std::string::npos ? path : path.substr(end + 1);
}

}  // namespace

bool Traced_Call::Is_On(std::string_view file) const { return Ends_In_Components(path, file); }

std::ostream& operator<<(std::ostream& out, const Traced_Call& traced) {
  // The names are indexed by the value of Call, so they must stay in the order of its enumerators.
  constexpr std::array NAMES{"open",  "read", "write",  "append", "sync",
                             "close", "stat", "rename", "remove"};
  out << NAMES.at(static_cast<size_t>(traced.call)) << ' ' << traced.path;
  if (traced.size > 0) out << ", " << traced.size << " bytes at " << traced.offset;
  return out << (traced.struck ? " (struck)" : "");
}

Fault Fault_At(const Call_Trace& trace, size_t index, Effect effect) {
  const Traced_Call& target = trace.at(index);
  Fault fault{.call = target.call, .file = Within_Sandbox(target.path), .nth = 1, .effect = effect};
  for (const Traced_Call& earlier : std::span(trace).first(index)) {
    // Counts by the shortened name that the fault will carry. If two earlier calls of this kind
    // were on the file, nth becomes 3.
    if (earlier.call == target.call && earlier.Is_On(fault.file)) ++fault.nth;
  }
  return fault;
}

Fault_Plan::Fault_Plan(std::span<const Fault> faults, Journal journal)
    : fd_(::memfd_create("board", 0)) {
  // ftruncate fills the new memory with zeros, and the code below relies on this: the counters
  // start at 0 and file names end in a zero.
  if (::ftruncate(fd_, sizeof(Call_Board)) != 0) throw std::runtime_error("no memory for a board");
  board_ = Map_Board(fd_);
  // Inherited by the programs that the plan follows, as the board is.
  if (journal == Journal::Writes) journal_fd_ = ::memfd_create("journal", 0);
  // Set even without a journal, since the zero already there would be a valid descriptor.
  board_->journal_fd = journal_fd_;
  for (const Fault& fault : faults) {
    // at() throws when there are more faults than the board has rules.
    Call_Board::Rule& rule = board_->rules.at(board_->rule_count++);
    rule.call = fault.call;
    rule.effect = fault.effect;
    rule.lasting = fault.lasting;
    rule.nth = fault.nth;
    rule.error = fault.error;
    rule.signal = fault.signal;
    fault.file.copy(rule.file.data(), rule.file.size() - 1);
  }
}

Fault_Plan::~Fault_Plan() {
  ::munmap(board_, sizeof(Call_Board));
  ::close(fd_);
  if (journal_fd_ >= 0) ::close(journal_fd_);
}

Call_Trace Fault_Plan::Trace() const {
  const u32 calls = board_->calls;
  if (calls > board_->entries.size()) throw std::runtime_error("too many calls to trace");
  Call_Trace trace;
  for (const Call_Board::Entry& entry : std::span(board_->entries).first(calls)) {
    // Skipped entries make the trace shorter than the board, so an index into the trace need not
    // be the entry's index.
    if (!entry.complete) continue;
    Traced_Call& call =
        trace.emplace_back(entry.call, entry.path.data(), entry.offset, entry.size, entry.struck);
    // The acquire load keeps the read of entry.moved below from happening ahead of it.
    const u64 journaled = entry.journaled.load(std::memory_order_acquire);
    if (journaled == Call_Board::NOT_JOURNALED) continue;
    call.bytes.resize(entry.moved);
    if (::pread(journal_fd_, call.bytes.data(), entry.moved, static_cast<off_t>(journaled)) !=
        static_cast<ssize_t>(entry.moved)) {
      throw std::runtime_error("the journal cannot be read");
    }
  }
  return trace;
}

bool Fault_Plan::Struck() const {
  // Unused rules must stay out: their matches and nth are both 0, which would count as struck.
  return std::ranges::any_of(std::span(board_->rules).first(board_->rule_count),
                             [](const Call_Board::Rule& rule) { return rule.matches >= rule.nth; });
}

// Includes the incomplete entries that Trace leaves out.
size_t Fault_Plan::Calls() const { return board_->calls; }

Interception::Interception(const std::vector<Fault>& faults, Journal journal)
    : Fault_Plan(faults, journal) {
  // If this throws, the finished Fault_Plan base still frees its board, and the active one stays
  // in place.
  if (Active_Board != nullptr) throw std::logic_error("one Interception at a time");
  Active_Board = Board();
}

// Runs before the base destructor unmaps the board, so Active_Board never points to memory that is
// gone.
Interception::~Interception() { Active_Board = nullptr; }

}  // namespace karvelon::test

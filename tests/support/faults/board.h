// The memory that a Fault_Plan shares with the interposed calls.
#pragma once

#include <array>
#include <atomic>
#include <string_view>

#include "support/faults/faults.h"

namespace karvelon::test {

// Tells a program with the preloaded library which of its descriptors is the board.
constexpr const char* BOARD_VARIABLE = "KARVELON_TEST_BOARD";

using Path_Text = std::array<char, 232>;

// Its counters are relaxed: they must not order the threads, and so hide a race from the sanitizer.
struct Call_Board {
  struct Rule {
    Call call;
    Effect effect;
    bool lasting;
    u32 nth;
    int error;
    int signal;
    Path_Text file;
    std::atomic<u32> matches;
  };

  struct Entry {
    Call call;
    bool struck;
    u64 offset;
    u64 size;
    Path_Text path;
    std::atomic<bool> complete;  // a kill may catch another thread in the middle of its entry
    std::atomic<u64> journaled;  // where the bytes that a write moved begin in the journal
    u64 moved;
  };

  static constexpr u64 NOT_JOURNALED = ~u64{0};

  u32 rule_count;
  int journal_fd;  // -1 unless the bytes of every write are kept
  std::atomic<u64> journal_size;
  std::array<Rule, 8> rules;
  std::atomic<u32> calls;
  std::array<Entry, 1 << 18> entries;  // only the pages in use cost anything
};

constexpr bool Ends_In_Components(std::string_view path, std::string_view end) {
  if (!path.ends_with(end)) return false;
  return end.empty() || end.size() == path.size() || path[path.size() - end.size() - 1] == '/';
}

// The board that the calls of this process obey, if any.
extern std::atomic<Call_Board*> Active_Board;

Call_Board* Map_Board(int fd);

}  // namespace karvelon::test

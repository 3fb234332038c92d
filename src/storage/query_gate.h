// The gate between the roll-over and whoever reads the packs.
//
// Every search, view and lookup takes a pass before it takes any other lock, so nobody waits at the
// gate while holding something that a thread inside needs. The roll-over closes the gate and waits
// until all passes are back.
#pragma once

#include "platform/host/sync.h"

namespace karvelon {

// A background query is let in while no more than this many run, so one more can run at once.
constexpr int Max_Running_Queries = 16;

// Only a thread's outermost pass counts. Behind a gate that it closed itself a thread passes
// freely.
class Gate_Pass {
 public:
  enum Kind { FOREGROUND, BACKGROUND_QUERY };

  explicit Gate_Pass(Kind kind = FOREGROUND);
  Gate_Pass(const Gate_Pass&) = delete;
  Gate_Pass& operator=(const Gate_Pass&) = delete;
  ~Gate_Pass();

 private:
  Kind kind_;
};

// Whether a roll-over holds the gate closed at this moment; for a test that nothing is left locked.
[[nodiscard]] bool Is_Gate_Closed();

// The thread that closes the gate holds no pass.
class Closed_Gate {
 public:
  Closed_Gate();
  Closed_Gate(const Closed_Gate&) = delete;
  Closed_Gate& operator=(const Closed_Gate&) = delete;
  ~Closed_Gate();

 private:
  Lock lock_;
};

}  // namespace karvelon

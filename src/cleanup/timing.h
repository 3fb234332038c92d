// Adding up where the time goes, for the log line of each quick save.
#pragma once

#include "platform/host/clock.h"

namespace karvelon {

// Gives the result of `step`, and adds the milliseconds that it took to `total_ms`.
[[nodiscard]] auto Timed(u32& total_ms, auto step) {
  const u32 start_ms = Get_Ms_Count();
  const auto result = step();
  total_ms += Get_Ms_Count() - start_ms;
  return result;
}

}  // namespace karvelon

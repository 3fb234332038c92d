#include "platform/host/clock.h"

#include <chrono>

namespace karvelon {

u32 Get_Ms_Count() {
  return static_cast<u32>(std::chrono::steady_clock::now().time_since_epoch() /
                          std::chrono::milliseconds(1));
}

std::tm Local_Calendar_Time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return local;
}

}  // namespace karvelon

// The millisecond counter and the calendar clock.
#pragma once

#include <ctime>

#include "platform/host/bytes.h"

namespace karvelon {

// Milliseconds since the system started. It wraps after 49 days, so take differences.
u32 Get_Ms_Count();
inline u32 Seconds_Since(u32 ms_count) { return (Get_Ms_Count() - ms_count) / 1000; }

std::tm Local_Calendar_Time();

}  // namespace karvelon

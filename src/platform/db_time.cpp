#include "platform/db_time.h"

#include "platform/host/clock.h"

namespace karvelon {

DB_TIME Local_Time_Now() {
  const std::tm now = Local_Calendar_Time();
  return {.hour = static_cast<u8>(now.tm_hour),
          .minute = static_cast<u8>(now.tm_min),
          .second = static_cast<u8>(now.tm_sec),
          .year = static_cast<u16>(now.tm_year + 1900),
          .month = static_cast<u8>(now.tm_mon + 1),
          .day = static_cast<u8>(now.tm_mday)};
}

void Stamp_Profile_Time(u16 profile, bool owned) {
  if (profile >= MAX_PROFILES) return;
  Prf_Stamps[profile] = owned ? Db_Time_To_Secs(Local_Time_Now()) : NO_STAMP;
}

}  // namespace karvelon

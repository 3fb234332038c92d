// The time of a story, and the time stamps of the profiles.
#pragma once

#include <array>

#include "platform/capacities.h"
#include "platform/host/bytes.h"

namespace karvelon {

struct [[gnu::packed]] DB_TIME {
  u8 hour;
  u8 minute;
  u8 second;
  u16 year;
  u8 month;
  u8 day;

  // The date as the number YYYYMMDD.
  constexpr u32 Date() const { return year * 10000U + month * 100U + day; }
  constexpr u16 Minute_Of_Day() const { return hour * 60 + minute; }
  bool operator==(const DB_TIME&) const = default;
};
static_assert(sizeof(DB_TIME) == 7 && offsetof(DB_TIME, year) == 3);

constexpr u16 MINUTES_PER_DAY = 24 * 60;

// Seconds since 1992 in a calendar of 31-day months: right for ordering, not for measuring.
constexpr u32 Db_Time_To_Secs(DB_TIME time) {
  const u32 days = ((time.year - 1992U) * 12 + time.month) * 31 + time.day;
  return ((days * 24 + time.hour) * 60 + time.minute) * 60 + time.second;
}

DB_TIME Local_Time_Now();

constexpr u32 NO_STAMP = 0xFFFFFFFF;

// When each profile was last given an owner, in database seconds: the image of "prfinfo.dat".
inline std::array<u32, MAX_PROFILES> Prf_Stamps;

// Stamps a profile with the present time, or takes its stamp away. Ignores a number out of range.
void Stamp_Profile_Time(u16 profile, bool owned);

}  // namespace karvelon

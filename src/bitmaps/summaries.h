// Summaries that threads share: those of the count tables, the stored views and the query slots.
//
// Reading a bitmap refreshes its summary, so even readers write. One that saw a summary half made
// could take it for "no story" and store that for good. So whatever runs inside the gate goes
// through these functions; the open and the roll-over have the tables to themselves.
#pragma once

#include <algorithm>
#include <vector>

#include "format/bitmap.h"
#include "platform/host/sync.h"

namespace karvelon {

// The innermost mutex: nothing else is locked under it.
inline Mutex Summary_Sem;

inline BMS_SUM Read_Summary(const BMS_SUM& shared) {
  const Lock lock(Summary_Sem);
  return shared;
}

inline u16 Read_Count(const BMS_SUM& shared) { return Read_Summary(shared).count; }

inline std::vector<BMS_SUM> Read_Summaries(std::span<const BMS_SUM> shared) {
  const Lock lock(Summary_Sem);
  return {shared.begin(), shared.end()};
}

inline void Publish_Summary(BMS_SUM& shared, const BMS_SUM& sum) {
  const Lock lock(Summary_Sem);
  shared = sum;
}

// Leaves the block map as it is.
inline void Publish_Count(BMS_SUM& shared, u16 count) {
  const Lock lock(Summary_Sem);
  shared.count = count;
}

// Gives every pack of a table the same summary.
inline void Fill_Summaries(std::span<BMS_SUM> shared, const BMS_SUM& sum) {
  const Lock lock(Summary_Sem);
  std::ranges::fill(shared, sum);
}

}  // namespace karvelon

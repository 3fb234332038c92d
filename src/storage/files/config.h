// "config.np" in the current directory, and the ring that it sizes.
#pragma once

#include "format/limits.h"

namespace karvelon {

struct [[gnu::packed]] CONFIG_RECORD {
  u8 version;
  u16 npacks;
};
static_assert(sizeof(CONFIG_RECORD) == 3);

constexpr u8 CONFIG_VERSION = 7;

inline CONFIG_RECORD DB_CONFIG;

void Clear_Config_Rec();
// Both give DB_FAILED with db_errno set.
[[nodiscard]] int Read_Config_Np();
[[nodiscard]] int Write_Config_Np();

// The packs in the ring, 1 to MAX_PACKS. Set by dbInitVar.
inline u16 npacks = 0;

inline u16 Pack_After(u16 pack, int steps = 1) { return (pack + steps) % npacks; }
inline u16 Pack_Before(u16 pack, int steps = 1) {
  return Pack_After(pack, npacks - steps % npacks);
}
// The steps forward that lead from one pack to another.
inline u16 Ring_Distance(u16 from, u16 to) { return (to + npacks - from) % npacks; }

// The INI key COMPOPTIONS.
inline bool Comp_Enabled = false;   // the key is there: clean-ups may run
inline bool Comp_Option_P = false;  // they keep the stories that user 0's profiles hit
inline bool Comp_Option_T = false;  // they keep temporary stories

void Read_Comp_Options();

}  // namespace karvelon

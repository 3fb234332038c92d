// Single keystrokes from standard input, in the scan codes of a PC keyboard.
#pragma once

#include "platform/host/bytes.h"

namespace karvelon {

struct [[gnu::packed]] KEY_RECORD {
  u8 character;  // 0 for a key that types none
  u8 scan_code;  // 0 for a key that is not known
  u32 shift_state;
};
static_assert(sizeof(KEY_RECORD) == 6);

constexpr u8 SCAN_F1 = 59;
constexpr u32 SHIFT_HELD = 1;

// Waits for one key, which a terminal neither echoes nor turns into a signal. Gives a host code;
// a failure, such as the end of the input, leaves `key` alone.
[[nodiscard]] int Kbd_Read_Char(KEY_RECORD& key);

}  // namespace karvelon

// A story's name: its date, its feed and its sequence number on that feed.
#pragma once

#include "platform/host/bytes.h"

namespace karvelon {

struct Story_Name {
  u8 feed;
  u16 seq;
  u8 date_slot;  // the date's place in the pack's date directory; in a dated key only
  bool operator==(const Story_Name&) const = default;
};

// The name key, in story records and in the name table of the current pack.
constexpr u32 Make_Key11(u8 feed, u16 seq) { return (u32{seq} << 11) + feed; }

constexpr Story_Name Split_Key11(u32 key) {
  return {static_cast<u8>(key), static_cast<u16>(key >> 11), 0};
}

// The dated name key, by which the name table of a closed pack is sorted.
constexpr u32 Make_Key24(u8 feed, u16 seq, u8 date_slot) {
  return u32{date_slot} << 24 | u32{seq} << 8 | feed;
}

constexpr Story_Name Split_Key24(u32 key) {
  return {static_cast<u8>(key), static_cast<u16>(key >> 8), static_cast<u8>(key >> 24)};
}

// The day index of a date YYYYMMDD: days since 1990 in months of 31, modulo 65536.
constexpr u16 Date_Index(u32 date) {
  return static_cast<u16>(((date / 10000 - 1990) * 12 + date % 10000 / 100) * 31 + date % 100);
}

}  // namespace karvelon

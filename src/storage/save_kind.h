// What a save asks of the jobs and writers that bring the current pack's tables to the files.
#pragma once

#include "storage/files/transfer.h"

namespace karvelon {

enum class Save_Kind : u8 {
  // The pack goes on taking stories, and readers may be at work: Main, under each file's mutex.
  // The stories and their index are mirrored all the same.
  Filling,
  // The caller has the files to itself: Main without the mutexes, then the Backup.
  Sole_Use,
  // The pack is closing, and Main has its running tables already. The converted tables go to both
  // databases, under each file's mutex; the others to the Backup alone.
  Closing,
};

// Main's part of a save that mirrors at its end, if at all.
constexpr Copies Main_Copy(Save_Kind kind) {
  assert(kind != Save_Kind::Closing);
  return kind == Save_Kind::Sole_Use ? Copies::Main_Unlocked : Copies::Main;
}

// The texts, their offsets and records, and the folder counts: mirrored in every save.
constexpr Copies Always_Mirrored(Save_Kind kind) {
  switch (kind) {
    case Save_Kind::Filling: return Copies::Both;
    case Save_Kind::Sole_Use: return Copies::Both_Unlocked;
    case Save_Kind::Closing: return Copies::Backup;
  }
  return Copies::Both;
}

// The tables that a pack closes with as they are: its bitmaps, minute table and feed counts.
constexpr Copies Mirrored_At_Close(Save_Kind kind) {
  return kind == Save_Kind::Filling ? Copies::Main : Always_Mirrored(kind);
}

// The tables that a closing pack has converted, and the image of the work tables.
constexpr Copies Converted_At_Close(Save_Kind kind) {
  return kind == Save_Kind::Closing ? Copies::Both : Mirrored_At_Close(kind);
}

}  // namespace karvelon

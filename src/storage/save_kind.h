// What a save asks of the jobs and writers that bring the current pack's tables to the files.
#pragma once

#include "storage/files/transfer.h"

namespace karvelon {

enum class Save_Kind : u8 {
  // Readers may be at work on the pack: Main under each file's mutex. The pack goes on taking
  // stories, or it is closing and its tables are not yet converted.
  Shared,
  // The caller has the files to itself: Main without the mutexes, then the Backup.
  Sole_Use,
  // The closing pack's tables as converted, behind the closed gate, under each file's mutex. Main
  // has the tables that are not converted already.
  Closing,
};

enum class Table_Group : u8 {
  Stories,    // the texts, their offsets and records, and the folder counts
  As_Closed,  // what a pack closes with as it is: its bitmaps, minute table and feed counts
  Converted,  // what a closing pack converts, and the image of the work tables
};

// Which databases a kind of save writes each group of tables to.
constexpr Copies Copies_Of(Table_Group group, Save_Kind kind) {
  using enum Copies;
  constexpr std::array<std::array<Copies, 3>, 3> GRID{{
      // Shared  Sole_Use       Closing
      {Both, Both_Unlocked, Backup},  // Stories
      {Main, Both_Unlocked, Backup},  // As_Closed
      {Main, Both_Unlocked, Both},    // Converted
  }};
  return GRID[static_cast<size_t>(group)][static_cast<size_t>(kind)];
}

// The copy of Main that takes a save's marks: its headers and the ring's position.
constexpr Copy Main_Copy(Save_Kind kind) {
  assert(kind != Save_Kind::Closing);
  return kind == Save_Kind::Sole_Use ? Copy::Main_Unlocked : Copy::Main;
}

}  // namespace karvelon

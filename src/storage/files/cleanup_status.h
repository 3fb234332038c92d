// "CLSTATUS.DAT": the request for a clean-up, and the record of how far it has come. Trimmox alone
// writes it; every program that could change a database reads it first.
#pragma once

#include <string>

#include "storage/files/config.h"
#include "storage/files/file_set.h"

namespace karvelon {

constexpr const char* CLEANUP_STATUS_FILE = "CLSTATUS.DAT";

// Any higher value counts as PHASE_REBUILT.
enum Phase : u16 { PHASE_REQUESTED, PHASE_REBUILDING, PHASE_REBUILT };

// The packs from `first_pack` on round the ring, up to and including `last_pack`.
struct Pack_Range {
  u16 first_pack;
  u16 last_pack;

  u16 Count() const { return Ring_Distance(first_pack, last_pack) + 1; }
  u16 Pack(u16 index) const { return Pack_After(first_pack, index); }
  bool Covers(u16 pack) const { return Ring_Distance(first_pack, pack) < Count(); }
};

struct CLEANUP_STATUS : Pack_Range {
  u16 live_pack;      // the current pack at the time of the request
  u16 restart_pack;   // where the reading begins. Each roll-over notes here how far it has come,
  u16 restart_story;  // but no run resumes from that.
  Phase phase;
  u32 cutoff_date;  // YYYYMMDD
};
static_assert(sizeof(CLEANUP_STATUS) == 16);

struct Found_Status {
  enum Kind {
    WHOLE,
    VOID,        // absent or short, which no run leaves behind
    UNREADABLE,  // it may be in any phase
  };
  Kind kind;
  CLEANUP_STATUS status;  // when WHOLE

  bool Is_In(Phase phase) const { return kind == WHOLE && status.phase == phase; }
  // Whether it is known that no repair depends on the file.
  bool Is_Dispensable() const { return kind == VOID || Is_In(PHASE_REQUESTED); }
  // Whether a clean-up may have begun to change the databases, so that only trimmox may touch them.
  bool Is_Under_Way() const { return !Is_Dispensable(); }
  // Whether it was read, and the packs that its phase makes use of are those of this ring.
  bool Is_Usable() const;
};

// The file lies in the database's base directory; in the current one when the INI file named none.
std::string Cleanup_Status_Dir(Database db = MAIN_DB);
std::string Cleanup_Status_Path(Database db = MAIN_DB);

Found_Status Read_Cleanup_Status(Database db = MAIN_DB);

}  // namespace karvelon

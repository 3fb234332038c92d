/*
 * Works out how many sectors the source database needs and how many the drives can offer, and
 * picks a directory for each new file. LoadHdr must come before the size functions, which compute
 * from db_ghdr. Get_Free_Sectors fills the table of free bytes by drive that Directory_With_Room
 * consults, and Refresh_Free_Bytes keeps it current as files are added.
 */
#include "copy/space.h"

#include <algorithm>
#include <map>

#include "copy/directories.h"
#include "copy/failure.h"
#include "platform/host/disk.h"
#include "storage/files/config.h"
#include "storage/tables/glob_dict.h"

namespace karvelon {
namespace {

// Directories on the same drive share one entry, so their common space is not counted twice.
std::map<u64, u32> Drive_Free_Bytes;  // by device

// Rounds up: a single byte beyond a full sector costs another whole one, and 0 bytes cost none.
u32 Sectors(u64 bytes) { return (bytes + SECTOR_SIZE - 1) / SECTOR_SIZE; }

void Read_Source(Region region, Bytes bytes, const char* complaint) {
  const File file = Db_Fopen(region.file, Open_Mode::Read, SOURCE_DB);
  if (!file) {
    // Abort_Copy prints db_errno, so it is set first.
    db_errno = DB_OPEN_FAILED;
    Abort_Copy("Cannot Open File in LoadHdr()");
  }
  if (!Fread(file, bytes, region.offset)) Abort_Copy(complaint);
}

u64 Size_Of(auto... files) { return (Whole_File(files, db_ghdr, npacks).size + ...); }

}  // namespace

void LoadHdr() {
  // The ring position is read first because its current pack decides which global dictionary file
  // holds the header.
  RING_POSITION ring{};
  Read_Source(RING_POSITION_PLACE, Bytes_Of(ring), "Cannot Read cuaprckid_old");
  Read_Source(Glob_Header_Place(Glob_File(ring.cur_packid)), Bytes_Of(db_ghdr),
              "Cannot Read db_ghdr");
  if (db_ghdr.state == GLOB_BEING_WRITTEN) Abort_Copy("Corrupted Global Dictionary");
}

u32 Db_Sectors() {
  const u64 spare_counts = Size_Of(FLDBMS_KNT);
  // Each group is rounded up on its own.
  const std::array groups{
      Size_Of(NP0),
      Size_Of(NP1),
      Size_Of(NP2),
      Size_Of(NP3),
      Size_Of(HEADER_NP),
      Size_Of(ALERT0_NP, ALERT1_NP),
      Size_Of(SRC0_IDX, SRC1_IDX),
      Size_Of(USER0_BMS, USER1_BMS, UALERT0_BMS, UALERT1_BMS, UFOLD0_BMS, UFOLD1_BMS),
      Size_Of(NAME_IDX),
      Size_Of(TIME_IDX),
      Size_Of(DATE_IDX),
      Size_Of(LINKHDR_NP),
      Size_Of(GLOB0_DIC),
      Size_Of(GLOB1_DIC),
      Size_Of(LGDICT_NP, CDICT_NP, SUBJ_IDX, PRFBMS_KNT, SRCBMS_KNT, FLDBMS_KNT, PRFINFO_DAT) +
          spare_counts,
      Size_Of(CURPERM_NP),
  };
  u32 sectors = 0;
  for (const u64 bytes : groups) sectors += Sectors(bytes);
  return sectors;
}

u32 Get_Db_Sectors() {
  const u32 sectors = Db_Sectors();
  Print("The num of sectors in DB is %u\n", sectors);
  return sectors;
}

u32 Get_Free_Sectors(Database db, const Drive_Bytes& freed) {
  Drive_Free_Bytes.clear();
  for (const std::string& directory : Db_Dirs[db]) Refresh_Free_Bytes(directory);
  u32 sectors = 0;
  for (const auto& [drive, bytes] : Drive_Free_Bytes) {
    // Room that emptying would free counts only for drives that hold a directory of `db`.
    const auto more = freed.find(drive);
    const u64 room = bytes + (more == freed.end() ? 0 : more->second);
    // The cap applies to each drive separately, before the sum.
    sectors += Sectors(std::min<u64>(room, MOST_FREE_BYTES));
  }
  return sectors;
}

void Refresh_Free_Bytes(const std::string& directory) {
  if (const auto id = Identify(directory)) {
    Drive_Free_Bytes[id->device] = Disk_Free_Bytes(directory);
  }
}

std::optional<std::string> Directory_With_Room(Database db, u64 size) {
  for (const std::string& directory : Db_Dirs[db]) {
    const auto id = Identify(directory);
    // Strictly more than `size`, which leaves a byte for the end byte. A drive that was never
    // measured reads as 0 and is passed over.
    if (id && Drive_Free_Bytes[id->device] > size) return directory;
  }
  return std::nullopt;
}

}  // namespace karvelon

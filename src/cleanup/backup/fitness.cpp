#include "cleanup/backup/fitness.h"

#include <algorithm>
#include <optional>
#include <span>

#include "cleanup/backup/range_stories.h"
#include "platform/host/console.h"
#include "platform/log.h"
#include "storage/files/file_set.h"
#include "storage/files/transfer.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/memory.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

int Refuse(int rc, const std::string& why) {
  Log_Error(why);
  return rc;
}

std::vector<std::string> Paths_Of(Database db) {
  std::vector<std::string> paths = Db_Dirs[db];
  for (const Db_File file : ALL_DB_FILES) paths.push_back(Db_File_Path(file, db));
  return paths;
}

// Either database may become the source or the destination of a copy.
int Check_Files(Database db) {
  for (const Db_File number : ALL_DB_FILES) {
    const std::string path = Db_File_Path(number, db);
    const File file(path, Open_Mode::Update);
    if (!file) return Refuse(DB_OPEN_FAILED, "cannot open " + path);
    if (Short_Length(file, number, db_ghdr)) return Refuse(DB_READ_FAILED, path + " is too short");
  }
  return DB_OK;
}

// Whether the Backup's copy of a pack shows every story that Main's does.
bool Holds_All_Of(const PACK_HDR& own, const PACK_HDR& main) {
  return !main.Holds_Stories() || (own.Holds_Stories() && own.stor >= main.stor);
}

// What makes the Backup whole again before a clean-up has begun. The packs that a service which
// never stopped in order left marked, the start has finished already, as the service's next start
// and stop would: any lack that is left the Backup keeps until Main is copied over it.
constexpr const char* COPY_MAIN_OVER_IT = "copy the Main database over it with twinnex";

std::string Lacks_Stories_Of(u16 pack) {
  return Format("the Backup lacks stories of pack %u", pack);
}

// A recovery brings back the headers of the whole ring, so packs outside the range count as well.
// Those of a range that is being rebuilt are no longer Main's to compare, and Main is then no copy
// to make.
int Check_Packs(std::span<const PACK_HDR> own, std::optional<Pack_Range> rebuilding = {}) {
  for (u16 pack = 0; pack < npacks; ++pack) {
    if (rebuilding && rebuilding->Covers(pack)) continue;
    if (Holds_All_Of(own[pack], Pack_Hdrs[pack])) continue;
    std::string why = Lacks_Stories_Of(pack);
    if (!rebuilding) why += Format(": %s", COPY_MAIN_OVER_IT);
    return Refuse(DB_READ_FAILED, why);
  }
  return DB_OK;
}

// Of the range Main shows nothing whole any more. But nothing writes to the Backup until it has
// been copied back, so each pack there is as the start found it: whole, or the pack then current,
// which the mirror may have left marked over a Main that had lost its stories.
int Check_Range(std::span<const PACK_HDR> own, const CLEANUP_STATUS& status) {
  for (u16 index = 0; index < status.Count(); ++index) {
    const u16 pack = status.Pack(index);
    const PACK_HDR& hdr = own[pack];
    if (Is_Disowned(hdr) || (hdr.state != PACK_COMPLETE && pack != status.live_pack)) {
      return Refuse(
          DB_READ_FAILED,
          Format("the Backup lacks pack %u, which the recovery would copy over Main", pack));
    }
  }
  return DB_OK;
}

// Main's copies of these stories are about to go, and the Backup's are the ones to be stored again.
int Check_Range_Stories(std::span<const PACK_HDR> own, const CLEANUP_STATUS& status) {
  for (u16 index = 0; index < status.Count(); ++index) {
    const u16 pack = status.Pack(index);
    const int rc = Compare_Pack_Stories(pack, own[pack]);
    if (rc == DB_INCONSISTENT) {
      return Refuse(DB_READ_FAILED, Lacks_Stories_Of(pack) + ": " + COPY_MAIN_OVER_IT);
    }
    if (rc != DB_OK) return rc;
  }
  return DB_OK;
}

int Sync_Backup() {
  for (const Db_File file : ALL_DB_FILES) {
    if (!Db_Fopen(file, Open_Mode::Read, BACKUP_DB).Sync()) {
      return Refuse(DB_WRITE_FAILED, "cannot sync " + Db_File_Path(file, BACKUP_DB));
    }
  }
  return DB_OK;
}

}  // namespace

int Check_Databases_Apart() {
  std::vector<std::optional<File_Id>> main_ids;
  std::ranges::transform(Paths_Of(MAIN_DB), std::back_inserter(main_ids), Identify);
  for (const std::string& path : Paths_Of(BACKUP_DB)) {
    const std::optional<File_Id> id = Identify(path);
    if (id && std::ranges::count(main_ids, id) != 0) {
      return Refuse(DB_BAD_SETUP, path + " belongs to both the Main and the Backup database");
    }
  }
  return DB_OK;
}

int Read_Backup_Dict_Header(GLOB_HDR& hdr) {
  RING_POSITION ring{};
  if (const int rc = Read_Backup_Region(RING_POSITION_PLACE, Bytes_Of(ring))) return rc;
  GLOB_HDR found{};
  const Region place = Glob_Header_Place(Glob_File(ring.cur_packid));
  if (const int rc = Read_Backup_Region(place, Bytes_Of(found))) return rc;
  if (!Is_Usable(found)) return DB_INCONSISTENT;
  hdr = found;
  return DB_OK;
}

int Open_Fit_Backup(Old_Packs& old, const CLEANUP_STATUS& status) {
  if (Db_Dirs[BACKUP_DB].empty()) return Refuse(DB_BAD_SETUP, "no BACKUP in ini file");
  if (const int rc = Check_Databases_Apart()) return rc;
  if (const int rc = Check_Files(BACKUP_DB)) return rc;
  if (const int rc = Check_Files(MAIN_DB)) return rc;
  GLOB_HDR dict_hdr{};
  if (const int rc = Read_Backup_Dict_Header(dict_hdr)) {
    return Refuse(rc, "cannot use the Backup's global dictionary");
  }
  if (const int rc = Open_Old_Packs(old, status)) return rc;
  if (const int rc = Check_Packs(old.pack_hdrs)) return rc;
  if (const int rc = Check_Range_Stories(old.pack_hdrs, status)) return rc;
  return Sync_Backup();
}

int Check_Backup_For_Recovery(const CLEANUP_STATUS& status, bool main_open) {
  if (const int rc = Check_Files(BACKUP_DB)) return rc;
  std::vector<PACK_HDR> own;
  if (const int rc = Allocating([&] { own.resize(npacks); })) return rc;
  if (const int rc = Read_Backup_Region(All_Headers(npacks), Bytes_Of(own))) {
    return Refuse(rc, "cannot read the Backup's headers");
  }
  // Outside the range Main is as the start found it.
  if (const int rc = main_open ? Check_Packs(own, status) : DB_OK) return rc;
  return Check_Range(own, status);
}

}  // namespace karvelon

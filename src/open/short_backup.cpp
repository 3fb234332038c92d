#include "open/short_backup.h"

#include "platform/log.h"
#include "storage/files/config.h"
#include "storage/files/file_set.h"
#include "storage/files/transfer.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"

namespace karvelon {
namespace {

// A pack that an earlier open disowned is recalled, and the operator is not told of it again.
void Disown(u16 pack) {
  PACK_HDR own{};
  if (Read_Backup_Region(Header_Slot(pack), Bytes_Of(own)) == DB_OK && Is_Disowned(own)) {
    Recall_Backup_Lack(pack);
  } else {
    std::ignore = Disown_On_Backup(pack);
  }
}

void Disown_What_It_Lacks(Db_File number, u64 size) {
  for (u16 pack = 0; pack < npacks; ++pack) {
    const bool current = pack == CURPACK.cur_packid;
    // An empty current pack starts afresh in both, whatever the Backup has of it.
    if (current && CURPACK.cur_hdr->stor == 0) continue;
    if (size < Pack_End(number, pack, current, db_ghdr, npacks)) Disown(pack);
  }
}

// Zeros are what a pack that starts afresh has in its own regions and count entries, so a file of
// those is given its full length, as a new one has, and the packs that the ring refills there are
// whole again. Zeros are no ring, dictionary, image or profile stamp: those files stay short, and
// so refused by an open of the Backup and by the clean-up, until they are written whole.
void Lengthen_Unless_Shared(Db_File number) {
  if (number == CURPERM_NP || number == GLOB0_DIC || number == GLOB1_DIC || number == PRFINFO_DAT) {
    return;
  }
  constexpr std::array<u8, 1> END{END_BYTE};
  const u64 whole = Whole_File(number, db_ghdr, npacks).size;
  std::ignore = Write_Backup_File(number, END, whole);
}

}  // namespace

void Disown_What_Short_Backup_Files_Lack() {
  // A mark that cannot be written stops the mirror, and then the Backup is left alone.
  for (const Db_File number : ALL_DB_FILES) {
    if (!Backup_On) return;
    const File file = Db_Fopen(number, Open_Mode::Read, BACKUP_DB);
    // One that cannot be opened fails its first mirrored write, which disowns the pack it serves.
    const std::optional<u64> size = file ? Short_Length(file, number, db_ghdr) : std::nullopt;
    if (!size) continue;
    Log_Error(Db_File_Path(number, BACKUP_DB) +
              " is too short. Copy the Main database over the Backup with twinnex.");
    Disown_What_It_Lacks(number, *size);
    // Only once the packs are marked on the disk, so that no later open takes the zeros for theirs.
    if (Backup_On) Lengthen_Unless_Shared(number);
  }
}

}  // namespace karvelon

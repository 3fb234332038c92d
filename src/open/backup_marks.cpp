#include "open/backup_marks.h"

#include <algorithm>
#include <optional>

#include "platform/log.h"
#include "rollover/pack_save.h"
#include "storage/files/transfer.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

// Besides the packs that it has disowned itself, the Backup lacks a closed pack that it does not
// hold as Main does, since a save's mark may have missed it. Of one that Main holds empty it lacks
// nothing: a cut in a roll-over may leave emptied only Main's header of the pack that the ring
// enters, and the next save of all headers empties the Backup's too.
//
// Its header of the current pack may name fewer stories than Main's, since a save for the service
// leaves it alone. But Main's mark of a save is written only once the Backup's disk holds the
// texts and records that it covers (Mark_Complete), so the Backup lacks the current pack only
// where it disowned it.
bool Lacks(u16 pack, const PACK_HDR& own) {
  const PACK_HDR& main = Pack_Hdrs[pack];
  if (Is_Disowned(own) || pack == CURPACK.cur_packid) return Is_Disowned(own);
  return main.Holds_Stories() && (!own.Holds_Stories() || own.stor != main.stor);
}

// A roll-over whose Backup's part a kill cut short, after the Backup's header of the closed pack
// said that all of that pack had reached its disk: the Backup holds the pack as Main does, and its
// ring, moved or not, is to follow Main's.
std::optional<u16> Closed_Behind(const RING_POSITION& ring, PACK_HDR& own) {
  const u16 current = CURPACK.cur_packid;
  const u16 closed = Pack_Before(current);
  const PACK_HDR& main = Pack_Hdrs[closed];
  if (closed == current || (ring.cur_packid != closed && ring.cur_packid != current) ||
      own.state != PACK_CLOSED || !main.Holds_Stories() || own.stor != main.stor) {
    return std::nullopt;
  }
  own.state = PACK_COMPLETE;
  return closed;
}

bool Read_Backup_Headers(std::vector<PACK_HDR>& own) {
  return Allocating([&] { own.resize(npacks); }) == DB_OK &&
         Read_Backup_Region(All_Headers(npacks), Bytes_Of(own)) == DB_OK;
}

std::optional<u16> Read_Backup_Marks() {
  std::vector<PACK_HDR> own;
  RING_POSITION ring{};
  const bool read =
      Read_Backup_Headers(own) && Read_Backup_Region(RING_POSITION_PLACE, Bytes_Of(ring)) == DB_OK;
  if (!read) Log_Error("The Backup's headers or its ring cannot be read.");
  const std::optional<u16> closed =
      read ? Closed_Behind(ring, own[Pack_Before(CURPACK.cur_packid)]) : std::nullopt;
  Backup_Ring_Behind = !read || (ring.cur_packid != CURPACK.cur_packid && !closed);
  for (u16 pack = 0; pack < npacks; ++pack) {
    // An empty current pack starts afresh in both, whatever the Backup missed of it.
    if (pack == CURPACK.cur_packid && CURPACK.cur_hdr->stor == 0) continue;
    if (read && !Lacks(pack, own[pack])) continue;
    if (read && Is_Disowned(own[pack])) {
      Recall_Backup_Lack(pack);  // and told so when it was disowned
    } else {
      std::ignore = Disown_On_Backup(pack);
    }
  }
  return closed;
}

}  // namespace

bool Backup_Left_Marked() {
  std::vector<PACK_HDR> own;
  return Read_Backup_Headers(own) && std::ranges::any_of(own, [](const PACK_HDR& hdr) {
           return hdr.state != PACK_COMPLETE && !Is_Disowned(hdr);
         });
}

void Start_Mirror() {
  const std::optional<u16> closed = Read_Backup_Marks();
  const u16 pack = CURPACK.cur_packid;
  std::ignore = Open_Backup_Cur_Np(pack);
  if (closed && Finish_Backup_Entry(*closed) != DB_OK) Backup_Ring_Behind = true;
  // An empty pack claims nothing, and needs no mark.
  PACK_HDR marked = Backup_Header(pack);
  if (marked.stor != 0) marked.state = PACK_BEING_SAVED;
  if (Backup_On) std::ignore = Write_Header(pack, marked, Copy::Backup);
}

}  // namespace karvelon

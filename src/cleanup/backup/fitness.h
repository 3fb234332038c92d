// Whether the Backup can stand in for Main. A clean-up empties Main's packs on the strength of it,
// so whatever would stop the reading or a later recovery is found out while Main is still whole.
#pragma once

#include "cleanup/backup/old_packs.h"

namespace karvelon {

// DB_BAD_SETUP when the two databases share a directory or a file, under whatever names.
// Logs which.
[[nodiscard]] int Check_Databases_Apart();

// The header of the dictionary that an open of the Backup would read. After a failure `hdr` is as
// it was.
[[nodiscard]] int Read_Backup_Dict_Header(GLOB_HDR& hdr);

// Opens the old packs, provided that there is a Backup apart from Main, that both have all their
// files in full, that the Backup lacks none of Main's stories, and that it holds those of the
// range as Main does. It is then synced: the mirror's last writes may still be in the cache, and
// what was compared is what a recovery will find. A refusal logs what is wrong.
[[nodiscard]] int Open_Fit_Backup(Old_Packs& old, const CLEANUP_STATUS& status);

// Whether the Backup is still as fit as the clean-up's start found it, now that it is about to be
// copied over a half rebuilt Main: whole in length, and lacking no pack of the range, nor any
// story of Main's other packs when Main could be opened. The stories of the range are not compared
// again: Main's are gone, the start compared them before anything changed, and nothing has written
// to the Backup since. A refusal logs what is wrong.
[[nodiscard]] int Check_Backup_For_Recovery(const CLEANUP_STATUS& status, bool main_open);

}  // namespace karvelon

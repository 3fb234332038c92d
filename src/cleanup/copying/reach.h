// Which packs outside its range a clean-up writes to.
//
// A story that is stored again enters its new number in its previous take, and a link that is
// released enters its references in all its takes. Those nearly always lie just before the range,
// but nothing holds them there: a story may be corrected a week later.
//
// No list of them is kept, since it would have to be as durable as the status file. The source of
// the copy, which is whole, names them all again: its stories of the range have the same previous
// takes outside it as the other database's, and the links that the run starts with are unchanged.
#pragma once

#include "cleanup/copying/file_pairs.h"
#include "cleanup/status_file.h"

namespace karvelon {

// Adds every pack in which a run over the range can have changed a story record.
[[nodiscard]] int Find_Reached_Packs(File_Pairs& files, Pack_Range range, PACK_BMS& reached);

}  // namespace karvelon

/*
 * Allocates, shares, copies and frees the dictionaries in Pack_Lgdict, and keeps Db_Mem_Bytes in
 * step. A closing pack either shares the working slot's buffer or gets a copy cut to its header's
 * sizes.
 */
#include "storage/tables/local_dict.h"

#include <algorithm>

#include "storage/tables/memory.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

int Alloc_Entry(u16 entry, u16 words, u16 text_size) {
  Free_Pack_Lgdict(entry);
  return Allocating([&] {
    auto dict = std::make_shared<Local_Dict>();
    // One offset more than there are words, as word k ends at offsets[k + 1].
    Alloc_Table(dict->offsets, words + 1);
    Alloc_Table(dict->text, text_size);
    Pack_Lgdict[entry] = std::move(dict);
  });
}

}  // namespace

int Alloc_Pack_Lgdict(u16 pack) {
  return Alloc_Entry(pack, Pack_Hdrs[pack].lwrd, Pack_Hdrs[pack].lbyte);
}

int Alloc_Lgdict_Work() { return Alloc_Entry(npacks, MAX_LOCAL_WORDS, LOCAL_TEXT_SIZE); }

void Move_Work_Lgdict(u16 pack) {
  Free_Pack_Lgdict(pack);
  // Both entries now hold one buffer. Free_Pack_Lgdict on either just drops its share, and the
  // last holder's call subtracts the bytes.
  Pack_Lgdict[pack] = Pack_Lgdict[npacks];
}

int Copy_Work_Lgdict(u16 pack) {
  if (const int rc = Alloc_Pack_Lgdict(pack)) return rc;
  const Local_Dict& work = *Pack_Lgdict[npacks];
  Local_Dict& own = *Pack_Lgdict[pack];
  std::copy_n(work.offsets.begin(), own.offsets.size(), own.offsets.begin());
  std::copy_n(work.text.begin(), own.text.size(), own.text.begin());
  return DB_OK;
}

void Free_Pack_Lgdict(u16 pack) {
  const std::shared_ptr<Local_Dict> dict = std::move(Pack_Lgdict[pack]);
  if (dict.use_count() != 1) return;  // none, or the working slot on loan
  Db_Mem_Bytes -= static_cast<long>(Bytes_Of(dict->offsets).size() + dict->text.size());
}

}  // namespace karvelon

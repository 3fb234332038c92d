// The Perm area: what is kept in memory of every pack of the ring. Tables are indexed by pack.
// Closed packs' entries change only during a roll-over, when the gate keeps their readers out.
#pragma once

#include <vector>

#include "format/layout.h"
#include "storage/files/config.h"
#include "storage/files/transfer.h"
#include "storage/tables/memory.h"

namespace karvelon {

inline std::vector<PACK_HDR> Pack_Hdrs;
inline PACK_BMS Old_Fmt_Packs;  // the packs whose format is OLD_PACK_FORMAT

inline bool Is_Stored(STORY_ID id) {
  return id.pack < npacks && id.story < Pack_Hdrs[id.pack].stor;
}

inline std::vector<Local_Syms> Local_Sym_Tabs;  // sorted, in a closed pack
inline std::vector<Cdict_Tail> Cdict_Tails;
inline std::vector<SYM_SPARSE> Sparse_Sym;
inline std::vector<SUBJ_SPARSE> Sparse_Subj;
inline std::vector<GWORD_SPARSE> Sparse_Gword;
inline std::vector<STORY_BMS> User0_Bms;  // most users may read what user 0 may

// The count tables, as [owner][pack]. A count of 0 means that the stored bitmap is not to be read.
using Sum_Tables = Rows<BMS_SUM>;
inline Sum_Tables Feed_Knt;
inline Sum_Tables User_Knt;
inline Sum_Tables Prf_Knt;
inline Sum_Tables Ualert_Knt;
inline Sum_Tables Fold_Knt;

struct Count_Family {
  Owner_Kind kind;
  Sum_Tables& tables;
};
inline constexpr std::array<Count_Family, 5> COUNT_FAMILIES{{{PROFILE_SETS, Prf_Knt},
                                                             {UALERT_SETS, Ualert_Knt},
                                                             {FEED_SETS, Feed_Knt},
                                                             {USER_SETS, User_Knt},
                                                             {FOLDER_SETS, Fold_Knt}}};

// One pack's indexes in their closed form: the conversions fill them, the save jobs write them out.
inline std::vector<NAME_ENTRY> Name_Idx_Buf;
inline std::vector<SYM_REF> Sym_Ref_Buf;
inline std::vector<SUBJ_REF> Subj_Ref_Buf;
inline std::vector<WORD_REF> Word_Rec_Buf;
inline std::vector<u16> Gword_List_Buf;

inline std::vector<MINUTE_REF> Time_Idx_Buf;     // guarded by the mutex of "time.idx"
inline std::vector<STORY_BMS> Convert_Bms_Work;  // the roll-over's scratch bitmaps, MAX_FEEDS

// Writes a part of a pack to both databases. A Backup that misses it disowns that pack, current or
// closed.
[[nodiscard]] int Write_Pack_Part(u16 pack, Region place, Const_Bytes bytes);

// A pack's header as the Backup is to have it: disowned while the Backup lacks the pack
// (Disown_On_Backup, in transfer.h).
PACK_HDR Backup_Header(u16 pack);

// Writes a pack's header as that copy is to have it, and has it on the disk when the marks are
// synced (Sync_Marks), with all else that the copy was given before. A header written over
// another is never left by a cut as a mix that an open could take for either: one that changes
// more than its state is marked as being saved while it is written, and its count comes last.
[[nodiscard]] int Write_Mark(u16 pack, Copy copy);
// The same with a header of the caller's.
[[nodiscard]] int Write_Header(u16 pack, const PACK_HDR& hdr, Copy copy);
// Every pack's header as the copy is to have it, on the disk as above.
[[nodiscard]] int Write_All_Marks(Copy copy);

// Also allocates the tables of stored queries and views. Gives DB_FAILED with db_errno set.
[[nodiscard]] int Alloc_Perm_Mem();

}  // namespace karvelon

/*
 * Gives the library's variables their starting values and the current pack's tables their full
 * size. dbInitVar takes npacks from DB_CONFIG, which therefore has to be filled first, and
 * Alloc_Cur_Mem sizes gword_heads by the global dictionary's header.
 */
#include "storage/tables/cur_area.h"

#include "storage/files/config.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/memory.h"
#include "storage/tables/users.h"

namespace karvelon {

void dbInitVar() {
  Half_Page_Users = {};
  Subject_Alias_Users = {};
  npacks = DB_CONFIG.npacks;
  CURPACK.cur_packid = 0;
  CURPACK.oldest_packid = 0;
}

int Alloc_Cur_Mem() {
  return Allocating([&cur = CURPACK] {
    // Story s belongs in slot s % Hdr_Ring_Size, so changing that size later would lead to wrong
    // slots or past the end.
    Alloc_Table(cur.hdr_ring, Hdr_Ring_Size);
    Alloc_Table(cur.text_offsets, MAX_STORIES + 1);
    Alloc_Tables(MAX_STORIES, cur.name_keys, cur.date_slots);
    Alloc_Table(cur.time_tab, MAX_MINUTES);
    Alloc_Table(cur.src_bms, MAX_FEEDS);
    Alloc_Table(cur.palert_bms, MAX_PROFILES);

    Alloc_Tables(MAX_LOCAL_SYMS, cur.lsym_codes, cur.lsym_links);
    Alloc_Tables(MAX_SYM_REFS, cur.sym_refs, cur.sym_links);
    // Subj_Chain has an entry for each subject reference, hence the same capacity.
    Alloc_Tables(MAX_SUBJ_REFS, cur.subj_refs, cur.subj_links, Subj_Chain);

    Alloc_Tables(CORE_CODES, cur.core_refs, cur.core_last);
    Alloc_Tables(MAX_CORE_BLOCKS, cur.cblk_story, cur.cblk_pos, cur.cblk_next);
    Alloc_Tables(MAX_WORD_REFS, cur.word_refs, cur.word_last);
    Alloc_Tables(MAX_WORD_BLOCKS, cur.wblk_story, cur.wblk_pos, cur.wblk_next);
    Alloc_Table(cur.gword_heads, db_ghdr.max_gwords);
    Alloc_Tables(MAX_LOCAL_WORDS, cur.lword_heads, cur.lword_links);
    Alloc_Table(cur.lgdict_offs, MAX_LOCAL_WORDS + 1);
    Alloc_Table(cur.lgdict_text, LOCAL_TEXT_SIZE);
  });
}

}  // namespace karvelon

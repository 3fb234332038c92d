// The 29 files of a database, and where everything lies in them. No other place computes an offset.
#pragma once

#include <array>

#include "format/bitmap.h"
#include "format/records/glob_hdr.h"
#include "format/records/index.h"
#include "format/records/link.h"
#include "format/records/pack_hdr.h"
#include "format/tree.h"

namespace karvelon {

// The numbers appear in messages.
// clang-format off
enum Db_File : u8 {
  CURPERM_NP, LGDICT_NP, CDICT_NP, HEADER_NP, TIME_IDX, NAME_IDX, DATE_IDX, SUBJ_IDX,
  SRCBMS_KNT, PRFBMS_KNT, FLDBMS_KNT, PRFINFO_DAT, LINKHDR_NP,
  GLOB0_DIC, GLOB1_DIC, ALERT0_NP, ALERT1_NP, SRC0_IDX, SRC1_IDX,
  USER0_BMS, USER1_BMS, UALERT0_BMS, UALERT1_BMS, UFOLD0_BMS, UFOLD1_BMS,
  NP0, NP1, NP2, NP3,
};

inline constexpr std::array Db_File_Names{
  "curperm.np", "lgdict.np", "cdict.np", "header.np", "time.idx", "name.idx", "date.idx", "subj.idx",
  "srcbms.knt", "prfbms.knt", "fldbms.knt", "prfinfo.dat", "linkhdr.np",
  "glob0.dic", "glob1.dic", "alert0.np", "alert1.np", "src0.idx", "src1.idx",
  "user0.bms", "user1.bms", "ualert0.bms", "ualert1.bms", "ufold0.bms", "ufold1.bms",
  "np0", "np1", "np2", "np3",
};
// clang-format on

constexpr u8 DATA_FILES = NP0;
constexpr u8 NP_FILES = 4;
constexpr u8 DB_FILES = DATA_FILES + NP_FILES;
static_assert(Db_File_Names.size() == DB_FILES);

inline constexpr auto ALL_DB_FILES = [] {
  std::array<Db_File, DB_FILES> files{};
  for (u8 number = 0; number < DB_FILES; ++number) files[number] = Db_File{number};
  return files;
}();

// A copied or newly made file carries this behind its data, so no reader may test for an exact
// length.
constexpr u8 END_BYTE = 0x04;

// A run of bytes in one database file.
struct Region {
  Db_File file;
  u64 offset;
  size_t size;

  constexpr u64 End() const { return offset + size; }

  constexpr Region Slice(size_t start, size_t length) const {
    assert(start + length <= size);
    return {file, offset + start, length};
  }

  // Elements first .. first + count - 1, taking the region as an array of T.
  template <class T>
  constexpr Region Items(size_t first, size_t count = 1) const {
    return Slice(first * sizeof(T), count * sizeof(T));
  }

  // The region of `count` elements directly behind this one.
  template <class T = u8>
  constexpr Region Followed_By(size_t count) const {
    return {file, End(), count * sizeof(T)};
  }

  constexpr Region Through(Region last) const { return {file, offset, last.End() - offset}; }
};

// A pack's slot, where the packs are dealt out in turn to `files` files numbered from `first`.
constexpr Region Pack_Slot(Db_File first, u16 pack, size_t size, u8 files = 1) {
  return {static_cast<Db_File>(first + pack % files), pack / files * size, size};
}

// ---- Stories

constexpr Region Np_Slot(u16 pack) { return Pack_Slot(NP0, pack, NP_SLOT_SIZE, NP_FILES); }

constexpr Region Text_Offsets_Area(u16 pack) { return Np_Slot(pack).Slice(0, RECORDS_OFFSET); }

constexpr Region Records_Area(u16 pack) {
  return Text_Offsets_Area(pack).Followed_By<STORY_RECORD>(MAX_STORIES);
}

constexpr Region Text_Area(u16 pack) { return Records_Area(pack).Followed_By(TEXT_AREA_SIZE); }

constexpr Region Record_Place(STORY_ID id) {
  return Records_Area(id.pack).Items<STORY_RECORD>(id.story);
}

constexpr Region Header_Slot(u16 pack) { return Pack_Slot(HEADER_NP, pack, sizeof(PACK_HDR)); }
constexpr Region All_Headers(u16 packs) { return {HEADER_NP, 0, packs * sizeof(PACK_HDR)}; }
constexpr Region Link_Slot(u16 pack) { return Pack_Slot(LINKHDR_NP, pack, sizeof(LINK_RECORD)); }

// ---- Indexes

constexpr Region Time_Idx_Slot(u16 pack) {
  return Pack_Slot(TIME_IDX, pack, MAX_MINUTES * sizeof(MINUTE_REF));
}

// While the pack is current, its bare name keys fill the start of the slot.
constexpr Region Name_Idx_Slot(u16 pack) {
  return Pack_Slot(NAME_IDX, pack, MAX_STORIES * sizeof(NAME_ENTRY));
}

constexpr Region Subj_Idx_Slot(u16 pack) {
  return Pack_Slot(SUBJ_IDX, pack, MAX_SUBJ_REFS * sizeof(SUBJ_REF));
}

// Despite its name, "date.idx" is the symbol index.
constexpr Region Date_Idx_Slot(u16 pack) {
  return Pack_Slot(DATE_IDX, pack, MAX_SYM_REFS * sizeof(SYM_REF));
}

using Local_Syms = std::array<u32, MAX_LOCAL_SYMS>;

constexpr Region All_Local_Syms(u16 packs) {
  return Date_Idx_Slot(packs - 1).Followed_By<Local_Syms>(packs);
}

constexpr Region Local_Syms_Slot(u16 pack, u16 packs) {
  return All_Local_Syms(packs).Items<Local_Syms>(pack);
}

// The occurrence lists of one pack, in either dictionary file.
struct Posting_Areas {
  Region heads;
  Region stories;
  Region positions;
};

constexpr size_t CDICT_SLOT_SIZE =
    CORE_WORDS * sizeof(WORD_REF) + MAX_CORE_BLOCKS * sizeof(CORE_BLOCK) * 2;
static_assert(CDICT_SLOT_SIZE == 0x340F40);

constexpr Region Cdict_Slot(u16 pack) { return Pack_Slot(CDICT_NP, pack, CDICT_SLOT_SIZE); }

constexpr Posting_Areas Core_Postings(u16 pack) {
  const Region heads = Cdict_Slot(pack).Items<WORD_REF>(0, CORE_WORDS);
  const Region stories = heads.Followed_By<CORE_BLOCK>(MAX_CORE_BLOCKS);
  return {heads, stories, stories.Followed_By<CORE_BLOCK>(MAX_CORE_BLOCKS)};
}

// The heads of the function words lie apart, behind the slots of all packs.
using Cdict_Tail = std::array<WORD_REF, FUNCTION_CODES>;

constexpr Region All_Cdict_Tails(u16 packs) {
  return Cdict_Slot(packs - 1).Followed_By<Cdict_Tail>(packs);
}

constexpr Region Cdict_Tail_Slot(u16 pack, u16 packs) {
  return All_Cdict_Tails(packs).Items<Cdict_Tail>(pack);
}

constexpr size_t LOCAL_DICT_SIZE = (MAX_LOCAL_WORDS + 1) * sizeof(u16) + LOCAL_TEXT_SIZE;
constexpr size_t LGDICT_SLOT_SIZE = LOCAL_DICT_SIZE +
                                    MAX_WORD_REFS * (sizeof(WORD_REF) + sizeof(u16)) +
                                    MAX_WORD_BLOCKS * sizeof(WORD_BLOCK) * 2;
static_assert(LGDICT_SLOT_SIZE == 0xA8002);

constexpr Region Lgdict_Slot(u16 pack) { return Pack_Slot(LGDICT_NP, pack, LGDICT_SLOT_SIZE); }

// The local dictionary is its offsets and then its text. A closed pack has offsets for the `words`
// that it holds, the current pack for MAX_LOCAL_WORDS.
constexpr Region Local_Offsets_Area(u16 pack, u16 words) {
  return Lgdict_Slot(pack).Items<u16>(0, words + 1);
}

constexpr Region Local_Text_Area(u16 pack, u16 words) {
  return Local_Offsets_Area(pack, words).Followed_By(LOCAL_TEXT_SIZE);
}

constexpr Posting_Areas Word_Postings(u16 pack) {
  const Region heads = Local_Text_Area(pack, MAX_LOCAL_WORDS).Followed_By<WORD_REF>(MAX_WORD_REFS);
  const Region stories = heads.Followed_By<WORD_BLOCK>(MAX_WORD_BLOCKS);
  return {heads, stories, stories.Followed_By<WORD_BLOCK>(MAX_WORD_BLOCKS)};
}

// In a closed pack: the global word that each of the first heads belongs to.
constexpr Region Gword_List_Area(u16 pack) {
  return Word_Postings(pack).positions.Followed_By<u16>(MAX_WORD_REFS);
}
static_assert(Gword_List_Area(0).offset == 0x9CC02 && Gword_List_Area(0).End() == LGDICT_SLOT_SIZE);

// ---- Story sets

// One kind of owner. Each owner has a bitmap per pack, in a pair of files for the even and the odd
// packs, and a table of one summary per pack in a count file.
struct Owner_Kind {
  u16 owners;
  Db_File even_file;
  Db_File count_file;
  u16 first_table;

  constexpr Region Bitmaps(u16 pack) const {
    return Pack_Slot(even_file, pack, owners * sizeof(STORY_BMS), 2);
  }
  constexpr Region Bitmap(u16 pack, u16 owner) const {
    return Bitmaps(pack).Items<STORY_BMS>(owner);
  }
  constexpr Region Counts(u16 packs) const {
    const size_t table = packs * sizeof(BMS_SUM);
    return {count_file, first_table * table, owners * table};
  }
  constexpr Region Counts_Of(u16 owner, u16 packs) const {
    return Counts(packs).Items<BMS_SUM>(size_t{owner} * packs, packs);
  }
};

constexpr Owner_Kind FEED_SETS{MAX_FEEDS, SRC0_IDX, SRCBMS_KNT, 0};
constexpr Owner_Kind USER_SETS{MAX_USERS, USER0_BMS, SRCBMS_KNT, MAX_FEEDS};
constexpr Owner_Kind PROFILE_SETS{MAX_PROFILES, ALERT0_NP, PRFBMS_KNT, 0};
constexpr Owner_Kind UALERT_SETS{MAX_USERS, UALERT0_BMS, PRFBMS_KNT, MAX_PROFILES};
constexpr Owner_Kind FOLDER_SETS{MAX_USERS, UFOLD0_BMS, FLDBMS_KNT, 0};

constexpr Region PROFILE_STAMPS{PRFINFO_DAT, 0, MAX_PROFILES * sizeof(u32)};

// ---- The ring's position, and the current pack's tables that have no slot of their own

struct RING_POSITION {
  u16 cur_packid;
  u16 oldest_packid;
};

constexpr Region RING_POSITION_PLACE{CURPERM_NP, 0, sizeof(RING_POSITION)};

// The ring position, then the image: four trees' links, the heads of the global and local words,
// the two block chains with their last blocks, and the stories' date slots.
constexpr Region Whole_Curperm(u16 max_gwords) {
  const size_t links = MAX_LOCAL_SYMS + MAX_SYM_REFS + MAX_SUBJ_REFS + MAX_LOCAL_WORDS;
  const size_t heads = max_gwords + MAX_LOCAL_WORDS;
  const size_t chains = MAX_WORD_BLOCKS + MAX_CORE_BLOCKS + CORE_CODES + MAX_WORD_REFS;
  const size_t image = links * sizeof(TREE_LINK) + (heads + chains) * sizeof(u16) + MAX_STORIES;
  return RING_POSITION_PLACE.Through(RING_POSITION_PLACE.Followed_By(image));
}
static_assert(Whole_Curperm(0).size == 435668);

// ---- The global dictionary

// The bytes in a set of packs.
constexpr size_t Pack_Row_Size(u16 packs) { return (packs + 7) / 8; }

// The file that an open reads while `pack` is current.
constexpr Db_File Glob_File(u16 pack) { return pack % 2 == 0 ? GLOB0_DIC : GLOB1_DIC; }

constexpr Region Glob_Header_Place(Db_File file) { return {file, 0, sizeof(GLOB_HDR)}; }

struct Glob_Areas {
  Region symbols;   // counts, pack sets, keys, links
  Region subjects;  // counts, pack sets
  Region words;     // counts, pack sets, text references, links
  Region text;      // the sections
  Region core;      // counts, pack sets
};

constexpr Glob_Areas Glob_Layout(Db_File file, const GLOB_HDR& hdr, u16 packs) {
  const size_t usage = sizeof(u16) + Pack_Row_Size(packs);
  const size_t node = usage + sizeof(TREE_LINK);
  const Region symbols = Glob_Header_Place(file).Followed_By(hdr.max_syms * (node + sizeof(u32)));
  const Region subjects = symbols.Followed_By(SUBJECT_CODES * usage);
  const Region words = subjects.Followed_By(hdr.max_gwords * (node + sizeof(GWORD_TEXT_REF)));
  const Region text = words.Followed_By(size_t{GWORD_SECTIONS} * hdr.gsect_size);
  return {symbols, subjects, words, text, text.Followed_By(CORE_WORDS * usage)};
}

// ---- Whole packs and whole files

// Everything that storing stories in a pack and closing it can change of that pack's own.
constexpr auto Pack_Regions(u16 pack, u16 packs) {
  return std::array{
      Np_Slot(pack),
      FEED_SETS.Bitmaps(pack),
      PROFILE_SETS.Bitmaps(pack),
      USER_SETS.Bitmaps(pack),
      UALERT_SETS.Bitmaps(pack),
      Name_Idx_Slot(pack),
      Time_Idx_Slot(pack),
      Subj_Idx_Slot(pack),
      Date_Idx_Slot(pack),
      Local_Syms_Slot(pack, packs),
      Lgdict_Slot(pack),
      Cdict_Slot(pack),
      Cdict_Tail_Slot(pack, packs),
      Link_Slot(pack),
  };
}

// How far the parts that a pack relies on reach into a file: 0 when it has none there. Beside its
// own regions a pack relies on the ring's position, the dictionaries, the profile stamps and its
// entries in the count tables; the image in "curperm.np" is the current pack's alone.
u64 Pack_End(Db_File file, u16 pack, bool current, const GLOB_HDR& hdr, u16 packs);

// A file at its full size, without the end byte: as far as any pack reaches, current or not. It is
// empty when the ring is too small to need it.
Region Whole_File(Db_File file, const GLOB_HDR& hdr, u16 packs);

}  // namespace karvelon

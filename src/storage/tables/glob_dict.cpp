#include "storage/tables/glob_dict.h"

#include <algorithm>

#include "storage/damage.h"
#include "storage/files/config.h"
#include "storage/files/transfer.h"
#include "storage/tables/cur_area.h"

namespace karvelon {
namespace {

// A pack's references name a global symbol by a signed number.
constexpr u16 MOST_SYMBOL_SLOTS = 0x8000;

struct Section {
  Region region;
  std::array<Bytes, 4> all;  // the first `count`
  size_t count;
  bool in_file;  // according to the header; otherwise its place holds stale bytes

  std::span<const Bytes> Tables() const { return std::span(all).first(count); }
};

// Nothing here allocates, so that a write holding Backup_Sem cannot run out of memory.

std::array<Section, 5> Sections_Of(Db_File file) {
  const Glob_Areas areas = Glob_Layout(file, db_ghdr, npacks);
  const bool complete = db_ghdr.state == GLOB_COMPLETE;
  Glob_Area& g = GDICT;
  return {{
      {areas.symbols,
       {Bytes_Of(g.gsym_npacks), g.gsym_packs.All(), Bytes_Of(g.gsym_keys), Bytes_Of(g.gsym_links)},
       4,
       db_ghdr.nsyms != 0},
      {areas.subjects, {Bytes_Of(g.gsubj_npacks), g.gsubj_packs.All()}, 2, complete},
      {areas.words,
       {Bytes_Of(g.gword_npacks), g.gword_packs.All(), Bytes_Of(g.gword_text),
        Bytes_Of(g.gword_links)},
       4,
       db_ghdr.ngword != 0},
      {areas.text, {Bytes_Of(g.gword_sects.All())}, 1, db_ghdr.ngword != 0},
      {areas.core, {Bytes_Of(g.core_npacks), g.core_packs.All()}, 2, complete},
  }};
}

// The tree's nodes are slots in use, and there are as many of those as the header says.
bool Is_Sound(const Tree& tree, const std::vector<u16>& pack_counts) {
  const size_t free_slots = std::ranges::count(pack_counts, 0);
  return pack_counts.size() - free_slots == tree.count &&
         tree.Is_Sound([&](u16 slot) { return pack_counts[slot] != 0; });
}

bool Every_Word_Has_Text() {
  for (u16 word = 0; word < db_ghdr.max_gwords; ++word) {
    if (GDICT.gword_npacks[word] != 0 && Gword_Text(word).empty()) return false;
  }
  return true;
}

// Writes one copy of the dictionary: the header marked, every section, the header unmarked. The
// sections are those of the header as it is to be written.
int Write_Copy(Db_File file, std::span<const Section> sections, int (*write)(Region, Const_Bytes)) {
  const Region header = Glob_Header_Place(file);
  db_ghdr.state = GLOB_BEING_WRITTEN;
  if (const int rc = write(header, Bytes_Of(db_ghdr))) return rc;
  const size_t first = db_ghdr.nsyms == 0 ? 1 : 0;  // only the symbols are left out when empty
  for (const Section& section : sections.subspan(first)) {
    if (const int rc = For_Each_Table(section.region, section.Tables(), write)) return rc;
  }
  db_ghdr.state = GLOB_COMPLETE;
  return write(header, Bytes_Of(db_ghdr));
}

// Main's file takes no mutex: only the thread that stores stories writes it, and an open alone
// reads it. Nor may it, while Backup_Sem is held.
int Write_Main_Copy(Region region, Const_Bytes bytes) {
  return Write_Region(region, bytes, Copy::Main_Unlocked);
}

// The Backup's file is held from before Main is touched until its copy is whole, so that no other
// mirror write comes between. Main is written even when the Backup will not open: the roll-over
// goes on, and the next open reads this file. A Backup that lacks the closing pack keeps its
// dictionaries as they are, since one of them is what an open of the Backup reads while its ring
// stands still.
int Write_Dictionary(Db_File file) {
  const bool mirrored = Backup_On && !Backup_Is_Behind();
  const auto sections = Sections_Of(file);
  const int locked = mirrored ? Lock_Backup_File(file) : DB_OK;
  int rc = Write_Copy(file, sections, Write_Main_Copy);
  if (mirrored && locked == DB_OK) {
    if (rc == DB_OK) rc = Write_Copy(file, sections, Write_Cur_Backup_File);
    if (const int closed = Unlock_Backup_File(); rc == DB_OK) rc = closed;
  }
  return rc != DB_OK ? rc : locked;
}

}  // namespace

bool Is_Usable(const GLOB_HDR& hdr) {
  const bool capacities = hdr.max_gwords != 0 && hdr.gsect_size != 0 && hdr.max_syms != 0 &&
                          hdr.max_syms <= MOST_SYMBOL_SLOTS;
  const bool counts = hdr.nsyms <= hdr.max_syms && hdr.ngword <= hdr.max_gwords &&
                      hdr.ngsect <= GWORD_SECTIONS && hdr.ngwbyte <= hdr.gsect_size &&
                      (hdr.ngword == 0 || hdr.ngsect != 0);
  return hdr.state != GLOB_BEING_WRITTEN && capacities && counts;
}

int Alloc_Glob_Mem() {
  return Allocating([&g = GDICT] {
    const size_t row = Pack_Row_Size(npacks);
    Alloc_Tables(db_ghdr.max_gwords, g.gword_npacks, g.gword_text, g.gword_links);
    g.gword_packs.Allocate(db_ghdr.max_gwords, row);
    g.gword_sects.Allocate(GWORD_SECTIONS, db_ghdr.gsect_size);
    Alloc_Tables(db_ghdr.max_syms, g.gsym_npacks, g.gsym_keys, g.gsym_links);
    g.gsym_packs.Allocate(db_ghdr.max_syms, row);
    Alloc_Table(g.gsubj_npacks, SUBJECT_CODES);
    g.gsubj_packs.Allocate(SUBJECT_CODES, row);
    Alloc_Table(g.core_npacks, CORE_WORDS);
    g.core_packs.Allocate(CORE_WORDS, row);
  });
}

int Read_Glob_Dict(Db_File file) {
  std::ranges::fill(GDICT.gsym_links, GLOBAL_LEAF);
  std::ranges::fill(GDICT.gword_links, GLOBAL_LEAF);
  for (const Section& section : Sections_Of(file)) {
    if (!section.in_file) continue;
    if (const int rc = Read_Tables(section.region, section.Tables())) return Fail(rc);
  }
  if (!Is_Sound(Gsym_Tree(), GDICT.gsym_npacks)) {
    return Refuse_Damaged(file, "the symbols are damaged", DB_INCONSISTENT);
  }
  if (!Is_Sound(Gword_Tree(), GDICT.gword_npacks) || !Every_Word_Has_Text()) {
    return Refuse_Damaged(file, "the words are damaged", DB_INCONSISTENT);
  }
  return DB_OK;
}

int Load_Glob_Mem() { return Read_Glob_Dict(Glob_File(CURPACK.cur_packid)); }

int Write_Glob_Dict() {
  // Where a ring of odd size wraps, the next pack reads the same file as this one. The spare file
  // goes first even then, so that one of the two is whole at every moment.
  const Db_File spare = Glob_File(CURPACK.cur_packid + 1);
  const Db_File next = Glob_File(Pack_After(CURPACK.cur_packid));
  int rc = DB_OK;
  // Only the path of the Backup's file is allocated, before its mutex is held.
  if (const int failed = Allocating([&] {
        rc = Main_Result(Write_Dictionary(spare));
        if (rc == DB_OK && next != spare) rc = Main_Result(Write_Dictionary(next));
      })) {
    return failed;
  }
  return rc;
}

}  // namespace karvelon

/*
 * Finds the byte ranges of a database that are in use, and turns the rolls of a seeded dice into
 * cuts or overwrites within one of them. Database_Targets reads headers and counts from the files
 * themselves and gathers regions through the Add_ helpers. Make_Mutations then reads a target's
 * bytes to pick places and wrong values, and Mutation::Apply carries them out. Both take what they
 * read at its word, so they have to run while the files are still undamaged.
 */
#include "damage/mutation.h"

#include <algorithm>

#include "format/layout.h"
#include "platform/host/console.h"

namespace karvelon::test {
namespace {

using Regions = std::vector<Region>;

template <class T>
T Peek_At(const fs::path& database, Region place) {
  return Peek<T>(database / Db_File_Names[place.file], place.offset);
}

// Tables that lie one behind the other, by their bytes in all and in use.
void Add_Tables(Regions& regions, Region whole,
                std::initializer_list<std::pair<size_t, size_t>> tables) {
  size_t start = 0;
  for (const auto& [size, used] : tables) {
    regions.push_back(whole.Slice(start, used));
    // Steps over the full room of a table, not its used part: with room for 100 bytes and 10 in
    // use, the region has 10 bytes but the next table starts 100 further on.
    start += size;
  }
}

void Add_Stories(Regions& regions, u16 pack, const PACK_HDR& hdr) {
  const Region header = Header_Slot(pack);
  // Lengths come from the counts where a table varies. From nseg on, nseg + 2 numbers are the
  // count and nseg + 1 entries behind it, so 4 numbers when nseg is 2. The text offsets too are
  // one more than the stories, since a text ends where the next offset says.
  regions.insert(
      regions.end(),
      {header.Slice(0, offsetof(PACK_HDR, livebms)),
       header.Slice(offsetof(PACK_HDR, stor), 15 * sizeof(u16)),
       header.Slice(offsetof(PACK_HDR, livebms), 2 * sizeof(STORY_BMS)),
       header.Slice(offsetof(PACK_HDR, nseg), (hdr.nseg + 2) * sizeof(u16)),
       header.Slice(offsetof(PACK_HDR, txtsize), sizeof(u32) + sizeof hdr.daytab),
       header.Slice(offsetof(PACK_HDR, ndates), 2 + hdr.ndates * sizeof(DATE_ENTRY)),
       Text_Offsets_Area(pack).Items<u16>(0, hdr.stor + 1),
       Records_Area(pack).Items<STORY_RECORD>(0, hdr.stor), Text_Area(pack).Slice(0, hdr.txtsize)});
  for (const u16 story : {u16{0}, static_cast<u16>(hdr.stor - 1)}) {
    const Region record = Record_Place({pack, story});
    regions.push_back(record.Slice(0, sizeof(DB_TIME)));
    regions.push_back(record.Slice(offsetof(STORY_RECORD, date), 2 * sizeof(u32)));
    regions.push_back(
        record.Slice(offsetof(STORY_RECORD, link_refs), sizeof(LINK_REFS) + sizeof(TAKE_LINKS)));
  }
  regions.push_back(Link_Slot(pack).Slice(0, sizeof(LINK_FILE_HDR)));
  regions.push_back(Link_Slot(pack).Slice(offsetof(LINK_RECORD, hdrs), 4 * sizeof(LINK_HDR)));
}

void Add_Indexes(Regions& regions, u16 pack, u16 packs, const PACK_HDR& hdr, bool current) {
  // In the current pack the local text lies behind room for MAX_LOCAL_WORDS offsets, in a closed
  // one behind the lwrd offsets it has. The wrong room would move the text region to other bytes.
  const u16 word_room = current ? MAX_LOCAL_WORDS : hdr.lwrd;
  const Posting_Areas core = Core_Postings(pack);
  const Posting_Areas words = Word_Postings(pack);
  regions.insert(
      regions.end(),
      {Time_Idx_Slot(pack).Items<MINUTE_REF>(0, hdr.time),
       Name_Idx_Slot(pack).Items<NAME_ENTRY>(0, hdr.stor),
       Subj_Idx_Slot(pack).Items<SUBJ_REF>(0, hdr.subj),
       Date_Idx_Slot(pack).Items<SYM_REF>(0, hdr.syms),
       Local_Syms_Slot(pack, packs).Items<u32>(0, hdr.lsym), Local_Offsets_Area(pack, hdr.lwrd),
       Local_Text_Area(pack, word_room).Slice(0, hdr.lbyte),
       words.heads.Items<WORD_REF>(0, hdr.wrefs), words.stories.Items<WORD_BLOCK>(0, hdr.lgdbf),
       words.positions.Items<WORD_BLOCK>(0, hdr.lgdbf),
       Gword_List_Area(pack).Items<u16>(0, current ? 0 : hdr.gwrd), core.heads,
       Cdict_Tail_Slot(pack, packs), core.stories.Items<CORE_BLOCK>(0, hdr.cdbuf),
       core.positions.Items<CORE_BLOCK>(0, hdr.cdbuf)});
}

void Add_Image(Regions& regions, const PACK_HDR& hdr, const GLOB_HDR& glob) {
  const auto links = [](size_t all, size_t used) {
    return std::pair(all * sizeof(TREE_LINK), used * sizeof(TREE_LINK));
  };
  const auto numbers = [](size_t all, size_t used) {
    return std::pair(all * sizeof(u16), used * sizeof(u16));
  };
  // Order and rooms must match the image on disk, as a table's place is just the sum of the rooms
  // before it: the two leading numbers take 4 bytes, so the links of the local symbols start at 4.
  // The last table has one byte for a story, hence the plain pair.
  Add_Tables(regions, Whole_Curperm(glob.max_gwords),
             {numbers(2, 2), links(MAX_LOCAL_SYMS, hdr.lsym), links(MAX_SYM_REFS, hdr.syms),
              links(MAX_SUBJ_REFS, hdr.subj), numbers(glob.max_gwords, glob.max_gwords),
              numbers(MAX_LOCAL_WORDS, hdr.lwrd), links(MAX_LOCAL_WORDS, hdr.lwrd),
              numbers(MAX_WORD_BLOCKS, hdr.lgdbf), numbers(MAX_CORE_BLOCKS, hdr.cdbuf),
              numbers(CORE_CODES, CORE_CODES), numbers(MAX_WORD_REFS, hdr.wrefs),
              std::pair<size_t, size_t>(MAX_STORIES, hdr.stor)});
}

void Add_Dictionary(Regions& regions, Db_File file, const GLOB_HDR& glob, u16 packs) {
  const auto [symbols, subjects, words, text, core] = Glob_Layout(file, glob, packs);
  regions.insert(regions.end(), {Glob_Header_Place(file), symbols, subjects, words, text, core});
}

u32 Boundary_Value(Dice& dice) {
  constexpr std::array<u32, 22> LIMITS{0,
                                       0,
                                       4,
                                       MAX_DAYS,
                                       MAX_FEEDS,
                                       MAX_SEGMENTS,
                                       0x80,
                                       0x100,
                                       MAX_USERS,
                                       MAX_LOCAL_SYMS,
                                       MAX_MINUTES,
                                       MAX_STORIES,
                                       CORE_CODES,
                                       MAX_SYM_REFS,
                                       MAX_SUBJ_REFS,
                                       MAX_LOCAL_WORDS,
                                       MAX_WORD_REFS,
                                       MAX_WORD_BLOCKS,
                                       MAX_CORE_BLOCKS,
                                       0x8000,
                                       NONE,
                                       TEXT_AREA_SIZE};
  // Gives the limit or a neighbour of it: 0x100 becomes 0xFF, 0x100 or 0x101. One below 0 wraps to
  // 0xFFFFFFFF, which the u16 form cuts to 0xFFFF.
  return dice.Any(LIMITS) + dice.Below(3) - 1;
}

// Mostly a place that holds something other than the filling of an empty entry.
size_t Pick_Place(Dice& dice, std::string_view sound) {
  size_t at = dice.Below(sound.size());
  const auto is_filling = [&] { return sound[at] == '\0' || sound[at] == '\xFF'; };
  // The tries are bounded because a table may hold nothing but filling; the last place drawn then
  // stands. In the other 30 percent the first draw counts, filling or not.
  for (int tries = dice.Percent(70) ? 2000 : 0; tries > 0 && is_filling(); --tries) {
    at = dice.Below(sound.size());
  }
  // Clearing the lowest bit turns place 7 into 6, which meets a 16-bit number at its start if the
  // target begins with one.
  return dice.Percent(80) ? at & ~size_t{1} : at;
}

std::string Wrong_Bytes(Dice& dice, std::string_view sound, size_t at) {
  // The length has to be given: the first character is NUL, so a view of the bare literal would be
  // empty.
  constexpr std::string_view SYNTAX("\0\xFF\r\n\x1A =[!?*\\%9", 14);
  const auto changed = [&](int byte) { return std::string(1, static_cast<char>(byte)); };
  // Rolls 7 to 9 have no case of their own, so three in ten write a boundary value as a u16.
  switch (dice.Below(10)) {
    case 0: return changed(sound[at] ^ 1 << dice.Below(8));
    case 1: return changed(sound[at] + (dice.Percent(50) ? 1 : -1));
    case 2: return changed(dice.Any(SYNTAX));
    case 3: return std::string(dice.Rank(300) + 1, dice.Any(SYNTAX));
    case 4: return Stored_Form(Boundary_Value(dice));
    case 5: return Stored_Form(static_cast<u16>(dice.Below(NONE)));
    // A number from elsewhere in the table is in range, and makes circles and doubles.
    case 6: return std::string(sound.substr(Pick_Place(dice, sound), size_t{2} << dice.Below(3)));
    default: return Stored_Form(static_cast<u16>(Boundary_Value(dice)));
  }
}

}  // namespace

std::vector<Target> Database_Targets(const fs::path& database) {
  // The ring's size is taken from the header file alone: 4 headers of 4404 bytes mean 4 packs.
  const u16 packs = fs::file_size(database / Db_File_Names[HEADER_NP]) / sizeof(PACK_HDR);
  const u16 current = Peek_At<RING_POSITION>(database, RING_POSITION_PLACE).cur_packid;
  const auto glob = Peek_At<GLOB_HDR>(database, Glob_Header_Place(Glob_File(current)));

  Regions regions{PROFILE_STAMPS, RING_POSITION_PLACE};
  for (const Db_File file : {GLOB0_DIC, GLOB1_DIC}) Add_Dictionary(regions, file, glob, packs);
  for (u16 pack = 0; pack < packs; ++pack) {
    const auto hdr = Peek_At<PACK_HDR>(database, Header_Slot(pack));
    Add_Stories(regions, pack, hdr);
    Add_Indexes(regions, pack, packs, hdr, pack == current);
    // What is loaded and then changed has the most ways to go wrong, so it counts twice.
    for (int times = pack == current ? 2 : 0; times > 0; --times) Add_Image(regions, hdr, glob);
  }
  for (const Owner_Kind& kind : {FEED_SETS, USER_SETS, PROFILE_SETS, UALERT_SETS, FOLDER_SETS}) {
    regions.push_back(kind.Counts(packs));
    // Even and odd packs keep their bitmaps in different files, so packs 0 and 1 reach both files
    // of a kind.
    for (const u16 pack : {0, 1}) regions.push_back(kind.Bitmaps(pack).Items<STORY_BMS>(0, 3));
  }

  std::vector<Target> targets;
  for (const auto& [file, offset, size] : regions) {
    // An empty region must not become a target, because Pick_Place could find no place in it.
    if (size != 0) targets.push_back({Db_File_Names[file], offset, size});
  }
  return targets;
}

void Mutation::Apply(const fs::path& file) const {
  if (bytes.empty()) {
    fs::resize_file(file, offset);
  } else {
    Patch_File(file, offset, bytes);
  }
}

std::string Mutation::Description() const {
  std::string text = Format(" [%s at %lu", bytes.empty() ? "cut" : "overwritten", offset);
  for (const u8 byte : bytes.substr(0, 8)) text += Format(" %02X", byte);
  return text + Format(", %zu bytes]", bytes.size());
}

std::vector<Mutation> Make_Mutations(Dice& dice, const fs::path& dir, const Target& target) {
  const std::string sound = File_Text(dir / target.file, target.offset, target.size);
  if (dice.Percent(6)) return {{target.offset + Pick_Place(dice, sound), ""}};

  // Few get past the checks of the open; many try a table that nothing checks.
  const size_t most = dice.Percent(50) ? 2 : std::min<size_t>(sound.size() / 8 + 1, 60);
  // Makes at least one overwrite. Where the roll allows many, a target of 80 bytes gets up to 80 /
  // 8 + 1 = 11, and one of 472 bytes or more up to 60.
  std::vector<Mutation> mutations(1 + dice.Below(most));
  for (Mutation& mutation : mutations) {
    const size_t at = Pick_Place(dice, sound);
    // Trimmed at the end of the target, to spare what lies behind it: 4 bytes at place 8 of 10
    // become 2. The place is inside the target, so at least one byte is left; with none, Apply
    // would cut the file instead.
    mutation = {target.offset + at, Wrong_Bytes(dice, sound, at).substr(0, sound.size() - at)};
  }
  return mutations;
}

}  // namespace karvelon::test

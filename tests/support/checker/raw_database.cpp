/*
 * Reads pack headers, the bitmaps and counts of the five kinds of owner, and the global dictionary
 * straight from their files, turning stored bitmaps into ascending lists with Members_Of. The
 * constructor fixes the number of packs, the ring's position and the dictionary, and later calls
 * lean on them: offsets into the count files, for one, depend on the number of packs. Files_Of
 * holds the layout that the readers for owners share. Stored numbers are taken through Raw_Bytes,
 * so one that leads outside the bytes read throws.
 */
#include "support/checker/raw_database.h"

#include <array>

#include "support/checker/raw_bytes.h"

namespace karvelon::test {
namespace {

struct Owner_Files {
  size_t owners;
  const char* even;
  const char* odd;
  const char* counts;
  // Where this kind's tables begin in its counts file, measured in owners. Users share a file with
  // the 32 feeds, so user 3 has table 35.
  size_t first_table;
};

const Owner_Files& Files_Of(Owner kind) {
  static constexpr std::array<Owner_Files, 5> FILES{{
      {32, "src0.idx", "src1.idx", "srcbms.knt", 0},
      {256, "user0.bms", "user1.bms", "srcbms.knt", 32},
      {1024, "alert0.np", "alert1.np", "prfbms.knt", 0},
      {256, "ualert0.bms", "ualert1.bms", "prfbms.knt", 1024},
      {256, "ufold0.bms", "ufold1.bms", "fldbms.knt", 0},
  }};
  return FILES.at(static_cast<size_t>(kind));
}

// Packs alternate between two files, so a pack's slot within its file is pack / 2. Feed 3 of pack
// 5 lies in src1.idx at (2 * 32 + 3) * 1024 = 68608.
Raw_Bytes Read_Bitmaps(const fs::path& dir, Owner kind, u16 pack, size_t first, size_t count) {
  const Owner_Files& files = Files_Of(kind);
  return {dir / (pack % 2 == 0 ? files.even : files.odd), (pack / 2 * files.owners + first) * 1024,
          count * 1024};
}

// Reads the tables of a dictionary file, which lie one behind the other.
class Dictionary_Reader {
 public:
  // A pack set takes one bit for each pack, rounded up to whole bytes: 20 packs need 3.
  Dictionary_Reader(fs::path file, u16 packs) : file_(std::move(file)), row_((packs + 7) / 8) {}

  // Moves on by `size` whether or not the caller uses the result, so the calls must follow the
  // order of the file's tables and leave none out.
  Raw_Bytes Next(size_t size) {
    offset_ += size;
    return {file_, offset_ - size, size};
  }

  // A table of counts and one of pack sets. Those that the header disowns may hold anything.
  Raw_Dictionary::Table Next_Usage(size_t slots, bool valid) {
    // Both tables are read even when they are not valid, because the offset of the next table
    // depends on it.
    const Raw_Bytes counts = Next(2 * slots);
    const Raw_Bytes rows = Next(row_ * slots);
    Raw_Dictionary::Table table;
    const std::string zeros(2 * STRIDE * row_, '\0');
    for (size_t first = 0; valid && first < slots; first += STRIDE) {
      const size_t span = std::min(STRIDE, slots - first);
      if (zeros.starts_with(counts.Text(2 * first, 2 * span)) &&
          zeros.starts_with(rows.Text(row_ * first, row_ * span))) {
        continue;
      }
      for (size_t slot = first; slot < first + span; ++slot) {
        Raw_Dictionary::Entry entry;
        entry.count = counts.Word(2 * slot);
        entry.packs = Members_Of(rows.Text(row_ * slot, row_));
        if (entry.count > 0 || !entry.packs.empty()) table.emplace(slot, std::move(entry));
      }
    }
    return table;
  }

  void Next_Links(size_t slots, Raw_Dictionary::Table& table) {
    const Raw_Bytes links = Next(4 * slots);
    // Only the slots that Next_Usage kept get links, so it must have filled this table first.
    for (auto& [slot, entry] : table) {
      entry.left = links.Word(size_t{4} * slot);
      entry.right = links.Word(size_t{4} * slot + 2);
    }
  }

 private:
  static constexpr size_t STRIDE = 64;  // most of a table is empty, and is skipped in such steps

  fs::path file_;
  size_t row_;
  u64 offset_ = 0;
};

Raw_Dictionary Read_Dictionary(const fs::path& file, u16 packs) {
  Dictionary_Reader reader(file, packs);
  const Raw_Bytes hdr = reader.Next(18);
  Raw_Dictionary dict{};
  dict.state = hdr.Byte(0);
  dict.max_gwords = hdr.Word(1);
  dict.max_syms = hdr.Word(3);
  dict.gsect_size = hdr.Word(5);
  dict.nsyms = hdr.Word(7);
  dict.sroot = hdr.Word(9);
  dict.ngword = hdr.Word(11);
  dict.groot = hdr.Word(13);
  // In this state nothing behind the header is read, and all four tables stay empty.
  if (dict.state == 1) return dict;

  dict.symbols = reader.Next_Usage(dict.max_syms, dict.nsyms > 0);
  const Raw_Bytes codes = reader.Next(size_t{4} * dict.max_syms);
  for (auto& [slot, entry] : dict.symbols) entry.symbol = codes.Long(size_t{4} * slot);
  reader.Next_Links(dict.max_syms, dict.symbols);

  dict.subjects = reader.Next_Usage(65535, dict.state == 0);

  dict.words = reader.Next_Usage(dict.max_gwords, dict.ngword > 0);
  const Raw_Bytes places = reader.Next(size_t{4} * dict.max_gwords);
  reader.Next_Links(dict.max_gwords, dict.words);
  const Raw_Bytes sections = reader.Next(size_t{5} * dict.gsect_size);
  for (auto& [slot, entry] : dict.words) {
    const size_t at = size_t{4} * slot;
    // A place is a length, a section number and an offset in that section: with sections of 1000
    // bytes, section 2 and offset 10 give byte 2010.
    const size_t start = size_t{places.Byte(at + 1)} * dict.gsect_size + places.Word(at + 2);
    entry.word = sections.Text(start, places.Byte(at));
  }

  dict.core = reader.Next_Usage(8680, dict.state == 0);
  return dict;
}

}  // namespace

Members Members_Of(std::string_view bitmap) {
  static const std::string empty(1024, '\0');
  Members members;
  if (empty.starts_with(bitmap)) return members;
  for (size_t k = 0; k < 8 * bitmap.size(); ++k) {
    // The least significant bit of a byte comes first: 0x05 in the byte at index 1 gives the
    // members 8 and 10.
    if ((static_cast<u8>(bitmap[k / 8]) >> k % 8 & 1) != 0) members.push_back(k);
  }
  return members;
}

// The dictionary is read with dir_, packs_ and current_, so the class must go on declaring these
// before dictionary_. The parity of the current pack picks the file.
Raw_Database::Raw_Database(fs::path dir)
    : dir_(std::move(dir)),
      packs_(fs::file_size(dir_ / "header.np") / 4404),
      current_(Peek<u16>(dir_ / "curperm.np", 0)),
      oldest_(Peek<u16>(dir_ / "curperm.np", 2)),
      dictionary_(Read_Dictionary(dir_ / (current_ % 2 == 0 ? "glob0.dic" : "glob1.dic"), packs_)) {
  Require(current_ < packs_ && oldest_ < packs_, "the ring's position is outside the ring");
}

Raw_Header Raw_Database::Header(u16 pack) const {
  const Raw_Bytes bytes(dir_ / "header.np", u64{4404} * pack, 4404);
  Raw_Header hdr{};
  hdr.state = bytes.Byte(0);
  hdr.format = bytes.Byte(1);
  hdr.hdroff = bytes.Long(2);
  hdr.txtoff = bytes.Long(6);
  hdr.stor = bytes.Word(0x0A);
  // Thirteen counters of two bytes from 0x0E end at 0x28, where the bitmap of live stories begins.
  // The list below must keep their stored order.
  size_t at = 0x0E;
  for (u16* counter :
       {&hdr.stptb, &hdr.cwrd, &hdr.cdbuf, &hdr.lwrd, &hdr.lbyte, &hdr.gwrd, &hdr.lgdbf, &hdr.wrefs,
        &hdr.dt, &hdr.time, &hdr.subj, &hdr.syms, &hdr.lsym}) {
    *counter = bytes.Word(at);
    at += 2;
  }
  hdr.live = Members_Of(bytes.Text(0x28, 1024));
  hdr.temporary = Members_Of(bytes.Text(0x428, 1024));
  for (size_t i = 0; i < bytes.Word(0xC28); ++i) hdr.segments.push_back(bytes.Word(0xC2A + 2 * i));
  hdr.txtsize = bytes.Long(0xCEC);
  for (size_t i = 1; i <= hdr.dt; ++i) {
    hdr.days.emplace_back(bytes.Long(0xCF0 + 6 * i), bytes.Word(0xCF4 + 6 * i));
  }
  for (size_t i = 0; i < bytes.Word(0xD32); ++i) {
    hdr.dates.emplace_back(bytes.Word(0xD34 + 4 * i), bytes.Word(0xD36 + 4 * i));
  }
  return hdr;
}

Members Raw_Database::Bitmap(Owner kind, u16 owner, u16 pack) const {
  return Members_Of(Read_Bitmaps(dir_, kind, pack, owner, 1).Text(0, 1024));
}

std::vector<Members> Raw_Database::Bitmaps(Owner kind, u16 pack) const {
  std::vector<Members> bitmaps(Files_Of(kind).owners);
  const Raw_Bytes bytes = Read_Bitmaps(dir_, kind, pack, 0, bitmaps.size());
  for (size_t k = 0; k < bitmaps.size(); ++k) bitmaps[k] = Members_Of(bytes.Text(1024 * k, 1024));
  return bitmaps;
}

// Each owner has a row of packs_ records of 10 bytes: a count and 64 bits, one for each block of
// 128 stories. With 20 packs, user 3 in pack 2 is at ((32 + 3) * 20 + 2) * 10 = 7020.
Raw_Count Raw_Database::Count(Owner kind, u16 owner, u16 pack) const {
  const Owner_Files& files = Files_Of(kind);
  const Raw_Bytes sum(dir_ / files.counts, ((files.first_table + owner) * packs_ + pack) * 10, 10);
  return {sum.Word(0), Members_Of(sum.Text(2, 8))};
}

}  // namespace karvelon::test

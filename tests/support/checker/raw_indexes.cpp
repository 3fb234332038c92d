/*
 * Rebuilds the word, symbol, subject, name and minute indexes of one pack and throws where their
 * parts disagree. Most of them are stored in two ways: the current pack needs extra tables from
 * "curperm.np", and Read_Image returns these or nothing, which then serves as the switch between
 * the layouts. Require_Order proves that keys ascend, while Block_Reader gathers the postings of
 * words and keeps account of the blocks used. Each public method starts from the pack's header,
 * whose counts set how much is read, and returns an empty result if the pack holds no stories.
 */
#include <algorithm>
#include <numeric>
#include <optional>

#include "support/checker/raw_bytes.h"
#include "support/checker/raw_database.h"

namespace karvelon::test {
namespace {

// Stands for "no block" in heads and chains, and for "no such word" in the tables that have a
// place for every possible word.
constexpr u16 UNUSED = 0xFFFF;

// The tables of the current pack that lie in "curperm.np". A closed pack has none: its entries are
// sorted, and each word's blocks follow one another.
using Image_Table = std::optional<Raw_Bytes>;

Image_Table Read_Image(const Raw_Database& db, u16 pack, u64 offset, size_t size) {
  if (pack != db.Current()) return std::nullopt;
  return Raw_Bytes(db.Dir() / "curperm.np", offset, size);
}

// The keys must ascend, without repeats, along their tree or else as they are stored.
void Require_Order(const auto& keys, const Image_Table& links, const char* rule) {
  std::vector<u16> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  if (links) {
    // Node 0 is the root, and 0 also means no child, which is no conflict because a root is never
    // a child. With the keys 5, 2, 9 and node 0 linked to 1 and 2, the order becomes 1, 0, 2 and
    // the keys 2, 5, 9.
    order = In_Order(0, 0, keys.size(), [&](size_t node) {
      Require(node < keys.size(), "a tree points behind its count");
      return std::pair(links->Word(4 * node), links->Word(4 * node + 2));
    });
  }
  // The comparison is >= so that two equal neighbours fail as well.
  const auto unordered = [&](u16 a, u16 b) { return keys[a] >= keys[b]; };
  Require(std::ranges::adjacent_find(order, unordered) == order.end(), rule);
}

// Follows occurrence lists, and sees that every block belongs to exactly one of them.
class Block_Reader {
 public:
  Block_Reader(const fs::path& file, u64 stories, u64 positions, size_t block_size, size_t blocks,
               Image_Table chain)
      : stories_(file, stories, 2 * block_size * blocks),
        positions_(file, positions, 2 * block_size * blocks),
        block_size_(block_size),
        chain_(std::move(chain)),
        taken_(blocks) {}

  // The head itself holds the first posting, and blocks hold the rest. With 16 postings to a
  // block, a count of 20 takes 1 from the head, 16 from the first block and 3 from the second.
  Raw_Postings Follow(const Raw_Bytes& heads, size_t head) {
    Raw_Postings list{{heads.Word(8 * head), heads.Word(8 * head + 2)}};
    const size_t count = heads.Word(8 * head + 6);
    size_t block = heads.Word(8 * head + 4);
    Require(count > 0 && (count == 1) == (block == UNUSED), "a word's count and block disagree");
    while (list.size() < count) {
      // This also ends a chain that is too short or runs in a circle: UNUSED is out of range as a
      // block number, and a block met again is already taken.
      Take(block);
      for (size_t i = 0; i < block_size_ && list.size() < count; ++i) {
        const size_t at = 2 * (block * block_size_ + i);
        list.push_back({stories_.Word(at), positions_.Word(at)});
      }
      block = chain_ ? chain_->Word(2 * block) : block + 1;
    }
    // A closed pack has no chain to end; there a wrong count shows when the next list does not
    // start at the expected block.
    Require(!chain_ || block == UNUSED, "a word's chain goes on behind its count");
    return list;
  }

  bool All_Taken() const { return taken_count_ == taken_.size(); }

 private:
  void Take(size_t block) {
    Require(block < taken_.size() && !taken_[block], "a block is out of range or in two lists");
    // Closed packs number their blocks in the order of the lists, so callers must follow the words
    // in stored order, or sound files fail here.
    Require(chain_ || block == taken_count_, "the blocks of a closed pack are not in order");
    taken_[block] = true;
    ++taken_count_;
  }

  Raw_Bytes stories_;
  Raw_Bytes positions_;
  size_t block_size_;
  Image_Table chain_;
  std::vector<bool> taken_;
  size_t taken_count_ = 0;
};

void Read_Core_Words(const Raw_Database& db, u16 pack, const Raw_Header& hdr, Raw_Words& words) {
  const fs::path file = db.Dir() / "cdict.np";
  const u64 base = u64{0x340F40} * pack;
  const u64 shift = u64{2} * db.Dictionary().max_gwords;
  // The first part has the heads of codes 0 to 8679 (0x10F40 / 8). The 256 function words were put
  // behind the slots of all packs; joining the two lets one code index both.
  const Raw_Bytes heads(File_Text(file, base, 0x10F40) +
                        File_Text(file, u64{0x340F40} * db.Packs() + u64{0x800} * pack, 0x800));
  Block_Reader blocks(file, base + 0x10F40, base + 0x1A8F40, 16, hdr.cdbuf,
                      Read_Image(db, pack, 259076 + shift, 104448));
  for (size_t code = 0; hdr.cwrd > 0 && code < 8936; ++code) {
    // In this table the count tells whether the word occurs, so UNUSED must be sorted out before
    // Follow, which would take it for a real count.
    if (heads.Word(8 * code + 6) != UNUSED) words.core[code] = blocks.Follow(heads, code);
  }
  Require(words.core.size() == hdr.cwrd && blocks.All_Taken(),
          "the core words do not add up to the header's counts");
}

// Pairs of a global word's number and its head.
std::vector<std::pair<u16, u16>> Global_Heads(const Raw_Database& db, u16 pack, size_t count) {
  std::vector<std::pair<u16, u16>> heads;
  const size_t slots = db.Dictionary().max_gwords;
  // The current pack has a head number for every slot of the dictionary. A closed pack lists only
  // the slots in use, and the place in that list is the head number.
  if (const Image_Table table = Read_Image(db, pack, 102404, 2 * slots)) {
    for (size_t slot = 0; count > 0 && slot < slots; ++slot) {
      if (table->Word(2 * slot) != UNUSED) heads.emplace_back(slot, table->Word(2 * slot));
    }
    return heads;
  }
  const Raw_Bytes list(db.Dir() / "lgdict.np", u64{0xA8002} * pack + 0x9CC02, 0xB400);
  for (size_t i = 0; i < count; ++i) heads.emplace_back(list.Word(2 * i), i);
  // The pairs also contain the rising head number, so a repeated slot passes here. It is caught by
  // the count of global words at the end of Read_Other_Words.
  Require(std::ranges::is_sorted(heads), "the list of global words is not sorted");
  return heads;
}

void Read_Other_Words(const Raw_Database& db, u16 pack, const Raw_Header& hdr, Raw_Words& words) {
  const fs::path file = db.Dir() / "lgdict.np";
  const u64 base = u64{0xA8002} * pack;
  // The image's table of global heads has two bytes for each dictionary slot, and the tables
  // behind it move by that much.
  const u64 shift = u64{2} * db.Dictionary().max_gwords;
  const Raw_Bytes heads(file, base + 0xFC02, size_t{8} * hdr.wrefs);
  Block_Reader blocks(file, base + 0x3CC02, base + 0x6CC02, 2, hdr.lgdbf,
                      Read_Image(db, pack, 160772 + shift, 98304));

  for (const auto& [slot, head] : Global_Heads(db, pack, hdr.gwrd)) {
    // Checked before at(), so that a missing slot gives the std::runtime_error that readers
    // promise and not std::out_of_range.
    Require(db.Dictionary().words.contains(slot), "a word is missing from the global dictionary");
    words.global[db.Dictionary().words.at(slot).word] = blocks.Follow(heads, head);
  }

  const Raw_Bytes local(file, base, 0xFC02);
  const Image_Table local_heads = Read_Image(db, pack, 102404 + shift, 19456);
  // One more offset than there are words precedes the text. A closed pack keeps only those in use,
  // so 100 words put the text at 202; the current pack leaves room for 9728 words.
  const size_t text = local_heads ? 0x4C02 : 2 * (hdr.lwrd + 1);
  std::vector<std::pair<size_t, std::string>> keys;
  for (size_t i = 0; i < hdr.lwrd; ++i) {
    const size_t start = local.Word(2 * i);
    // A word ends where the next one starts. If the offsets descend, the unsigned difference
    // becomes huge and Text throws.
    keys.push_back(Length_First(local.Text(text + start, local.Word(2 * i + 2) - start)));
    // In a closed pack the local heads follow the global ones: with 300 global words, local word 4
    // has head 304. This is also why the global words are followed first.
    const size_t head = local_heads ? local_heads->Word(2 * i) : hdr.gwrd + i;
    words.local[keys.back().second] = blocks.Follow(heads, head);
  }
  Require_Order(keys, Read_Image(db, pack, 121860 + shift, 38912), "local words are out of order");
  Require(words.global.size() == hdr.gwrd && hdr.gwrd + hdr.lwrd == hdr.wrefs &&
              local.Word(size_t{2} * hdr.lwrd) == hdr.lbyte && blocks.All_Taken(),
          "the global and local words do not add up to the header's counts");
}

}  // namespace

Raw_Words Raw_Database::Words(u16 pack) const {
  Raw_Words words;
  if (const Raw_Header hdr = Header(pack); hdr.Holds_Stories()) {
    Read_Core_Words(*this, pack, hdr, words);
    Read_Other_Words(*this, pack, hdr, words);
  }
  return words;
}

std::map<u32, Members> Raw_Database::Symbols(u16 pack) const {
  const Raw_Header hdr = Header(pack);
  if (!hdr.Holds_Stories()) return {};
  const fs::path file = dir_ / "date.idx";
  const Raw_Bytes slot(file, u64{0xA000} * pack, 0xA000);
  // The codes of local symbols lie behind the reference slots of all packs, not beside their own
  // pack's references.
  const Raw_Bytes tail(file, u64{0xA000} * packs_ + u64{0x1000} * pack, 0x1000);

  std::vector<u32> local(hdr.lsym);
  for (size_t i = 0; i < local.size(); ++i) local[i] = tail.Long(4 * i);
  Require_Order(local, Read_Image(*this, pack, 4, 4096), "local symbols are out of order");

  std::vector<std::pair<i16, u16>> refs(hdr.syms);
  // The number must be read as signed: references to local symbols are negative and sort before
  // the global ones.
  for (size_t i = 0; i < refs.size(); ++i) refs[i] = {slot.As<i16>(4 * i), slot.Word(4 * i + 2)};
  Require_Order(refs, Read_Image(*this, pack, 4100, 40960), "symbol references are out of order");

  std::map<u32, Members> symbols;
  for (const auto& [number, story] : refs) {
    // Number -1 means the first local symbol and -3 the third, hence the -number - 1 below.
    // Numbers from 0 up are slots of the global dictionary.
    Require(number < 0 ? -number <= hdr.lsym : dictionary_.symbols.contains(number),
            "a symbol is in no dictionary");
    symbols[number < 0 ? local[-number - 1] : dictionary_.symbols.at(number).symbol].push_back(
        story);
  }
  return symbols;
}

std::map<u16, Members> Raw_Database::Subjects(u16 pack) const {
  const Raw_Header hdr = Header(pack);
  if (!hdr.Holds_Stories()) return {};
  const Raw_Bytes slot(dir_ / "subj.idx", u64{0xE000} * pack, 0xE000);

  std::vector<std::pair<u16, u16>> refs(hdr.subj);
  for (size_t i = 0; i < refs.size(); ++i) refs[i] = {slot.Word(4 * i), slot.Word(4 * i + 2)};
  Require_Order(refs, Read_Image(*this, pack, 45060, 57344), "subject references are out of order");

  std::map<u16, Members> subjects;
  for (const auto& [code, story] : refs) subjects[code].push_back(story);
  return subjects;
}

std::vector<Raw_Name> Raw_Database::Names(u16 pack) const {
  const Raw_Header hdr = Header(pack);
  if (!hdr.Holds_Stories()) return {};
  const Raw_Bytes slot(dir_ / "name.idx", u64{49152} * pack, 49152);
  // Present only for the current pack, whose names are stored by story number and keep their date
  // entry in this separate table of bytes.
  const Image_Table date_slots = Read_Image(*this, pack, 427476 + 2 * dictionary_.max_gwords, 8192);

  std::vector<Raw_Name> names;
  for (size_t i = 0; i < hdr.stor; ++i) {
    // A closed pack's key 0x02012C07 holds date entry 2, seq 300 and feed 7, with the story number
    // behind it. In the current pack seq starts at bit 11 instead, so 300 * 2048 + 7 = 614407
    // gives the same seq and feed.
    const u32 key = slot.Long(date_slots ? 4 * i : 6 * i);
    const size_t date = date_slots ? date_slots->Byte(i) : key >> 24;
    Require(date < hdr.dates.size(), "a name's date is not in the date directory");
    names.push_back({.day_index = hdr.dates[date].first,
                     .seq = static_cast<u16>(key >> (date_slots ? 11 : 8)),
                     .feed = static_cast<u8>(key),
                     .story = date_slots ? static_cast<u16>(i) : slot.Word(6 * i + 4)});
  }
  return names;
}

std::vector<std::pair<u16, u16>> Raw_Database::Minutes(u16 pack) const {
  const Raw_Header hdr = Header(pack);
  const Raw_Bytes slot(dir_ / "time.idx", u64{16384} * pack, 16384);
  std::vector<std::pair<u16, u16>> minutes(hdr.Holds_Stories() ? hdr.time : 0);
  for (size_t i = 0; i < minutes.size(); ++i) minutes[i] = {slot.Word(4 * i), slot.Word(4 * i + 2)};
  return minutes;
}

}  // namespace karvelon::test

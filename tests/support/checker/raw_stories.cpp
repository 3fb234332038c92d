/*
 * Turns the stored records and texts of a pack into Raw_Story values. Stories(pack) finds each
 * text through 16-bit offsets and the header's list of segments, Story_From_Record splits the
 * fixed record, and Take_Text checks the lengths and expands a compressed text with Expand_Codes.
 * The number, the flags and the text are filled in after the record, since the record alone does
 * not give them. Lengths and offsets are checked before use, and a contradiction throws.
 */
#include <algorithm>
#include <bit>
#include <iterator>

#include "support/checker/raw_bytes.h"
#include "support/checker/raw_database.h"

namespace karvelon::test {
namespace {

// Gives the codes of a compressed block, whose most significant bits come first.
class Code_Reader {
 public:
  explicit Code_Reader(std::string_view codes) : rest_(codes) {}

  // Bytes are added until `width` bits are held, and the surplus waits for the next call. With
  // width 9, the bytes 0x80 0x40 give 256 and leave 7 bits. At most 20 bits are held, so older
  // ones may fall out at the top of bits_.
  size_t Next(int width) {
    for (; held_ < width; held_ += 8) {
      Require(!rest_.empty(), "a compressed text has no end code");
      bits_ = bits_ << 8 | static_cast<u8>(rest_.front());
      rest_.remove_prefix(1);
    }
    held_ -= width;
    return bits_ >> held_ & ((1U << width) - 1);
  }

 private:
  std::string_view rest_;
  u32 bits_ = 0;
  int held_ = 0;
};

// Every string of the dictionary already stands in the text: entry i is what code number i since
// the last clearing gave, and the byte after that.
std::string Expand_Codes(std::string_view codes) {
  constexpr size_t CLEAR = 256;
  constexpr size_t END = 257;
  constexpr size_t FIRST_STRING = 258;

  Code_Reader reader(codes);
  std::string text;
  std::vector<size_t> starts;
  while (true) {
    // Codes grow with the number given since the last clearing: 9 bits at first, 10 once starts
    // has 254 entries (258 + 254 = 512), and never more than 13.
    const size_t code =
        reader.Next(std::min<int>(std::bit_width(FIRST_STRING + starts.size()), 13));
    if (code == END) return text + '\0';
    // Noted before the code is expanded, because the entry defined last ends with the first byte
    // of the string that is about to be written.
    starts.push_back(text.size());
    if (code < CLEAR) {
      text += static_cast<char>(code);
    } else if (code == CLEAR) {
      starts.clear();
    } else {
      const size_t entry = code - FIRST_STRING;
      Require(entry + 1 < starts.size(), "a compressed text uses a code that it has not defined");
      Require(text.size() < 0x10000, "a compressed text is too long");
      // The copy must go byte by byte, as it may read what it has just written. After "a", code
      // 258 copies from 0 through 1, and byte 1 is the "a" that this loop appended: the text
      // becomes "aaa".
      for (size_t at = starts[entry]; at <= starts[entry + 1]; ++at) text += text[at];
    }
  }
}

void Take_Text(Raw_Story& story, std::string_view stored_story) {
  Require(stored_story.size() > 4 && stored_story.size() <= 63488,
          "the text offsets give an impossible length");
  const size_t total = Load<u16>(Bytes_Of(stored_story), 0);
  const size_t stored = Load<u16>(Bytes_Of(stored_story), 2);
  // Both lengths include these 4 bytes. With total 104 and stored 60, 56 bytes of data expand to
  // 100, of which the last is the zero; whatever follows byte 60 is the tail.
  Require(stored > 4 && stored <= total && stored <= stored_story.size(),
          "a stored text has impossible lengths");
  const std::string_view data = stored_story.substr(4, stored - 4);
  Require(data.back() == '\0', "a stored text does not end in a zero");

  story.compressed = stored < total;
  story.text = story.compressed ? Expand_Codes(data) : std::string(data);
  // The first zero must also be the last byte, so a zero inside the text fails.
  Require(story.text.size() == total - 4 && story.text.find('\0') == total - 5,
          "a stored text is not of the length that it states");
  story.text.pop_back();
  story.tail = stored_story.substr(stored);
}

Raw_Story Story_From_Record(std::string_view bytes) {
  const Raw_Bytes record{std::string(bytes)};
  const auto id_at = [&](size_t at) { return STORY_ID{record.Word(at), record.Word(at + 2)}; };
  const std::string_view headline = record.Text(7, 121);
  const std::string_view key = record.Text(275, 16);

  Raw_Story story{};
  story.time = {record.Byte(0), record.Byte(1), record.Byte(2),
                record.Word(3), record.Byte(5), record.Byte(6)};
  story.headline = headline.substr(0, headline.find('\0'));
  story.feed = record.Byte(128);
  story.profiles = Members_Of(record.Text(129, 128));
  story.date = record.Long(257);
  story.seq = record.Long(261) / 2048;
  // For a key of nothing but zeros the search gives npos, and npos + 1 is 0, which leaves an empty
  // key.
  story.link_key = key.substr(0, key.find_last_not_of('\0') + 1);
  story.link_refs = {id_at(291), id_at(295), id_at(299), id_at(303)};
  story.take_links = {id_at(307), id_at(311)};
  story.record = bytes;
  return story;
}

}  // namespace

std::vector<Raw_Story> Raw_Database::Stories(u16 pack) const {
  const Raw_Header hdr = Header(pack);
  if (!hdr.Holds_Stories()) return {};
  Require(hdr.stor <= 8192 && hdr.txtsize < 6291456, "a header counts more than a pack holds");

  const fs::path file = dir_ / ("np" + std::to_string(pack % 4));
  const u64 base = u64{8888322} * (pack / 4);
  const Raw_Bytes offsets(file, base, 16386);
  const Raw_Bytes records(file, base + 16386, size_t{315} * hdr.stor);
  const Raw_Bytes texts(file, base + 2596866, hdr.txtsize);
  // The segment supplies what a 16-bit offset cannot hold. With segments starting at stories 0 and
  // 700, story 900 with offset 1200 lies at 65536 + 1200 = 66736. The entry behind the last story
  // gives the end of the text.
  const auto place_of = [&](size_t number) -> size_t {
    const auto segment = std::ranges::upper_bound(hdr.segments, number) - hdr.segments.begin() - 1;
    return segment * 65536 + offsets.Word(2 * number);
  };
  Require(place_of(0) == 0 && place_of(hdr.stor) == hdr.txtsize,
          "the text offsets do not span the text");

  std::vector<Raw_Story> stories;
  for (u16 number = 0; number < hdr.stor; ++number) {
    Raw_Story story = Story_From_Record(records.Text(size_t{315} * number, 315));
    story.id = {pack, number};
    story.live = std::ranges::binary_search(hdr.live, number);
    story.temporary = std::ranges::binary_search(hdr.temporary, number);
    Take_Text(story, texts.Text(place_of(number), place_of(number + 1) - place_of(number)));
    stories.push_back(std::move(story));
  }
  return stories;
}

std::vector<Raw_Story> Raw_Database::Stories() const {
  std::vector<Raw_Story> all;
  // Starts behind the current pack and ends with it: with 4 packs and current pack 1, the order is
  // 2, 3, 0, 1.
  for (u16 step = 1; step <= packs_; ++step) {
    std::ranges::move(Stories((current_ + step) % packs_), std::back_inserter(all));
  }
  return all;
}

}  // namespace karvelon::test

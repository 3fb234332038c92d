#include "format/lzw.h"

#include <algorithm>
#include <optional>

namespace karvelon {
namespace {

// Codes below CLEAR stand for that byte.
constexpr u32 CLEAR = 256;
constexpr u32 END = 257;
constexpr u32 FIRST_STRING = 258;
constexpr int MIN_WIDTH = 9;
constexpr int MAX_WIDTH = 13;
static_assert(LZW_CODES == 1 << MAX_WIDTH);

// The code that a dictionary hands out next, and the width in which codes are written meanwhile.
struct Code_Space {
  u32 next = FIRST_STRING;
  int width = MIN_WIDTH;

  bool Is_Full() const { return next == LZW_CODES; }

  // The expander learns each string one code after the compressor, so it must look `ahead` by one.
  void Widen(u32 ahead) {
    if (next + ahead == 1U << width && width < MAX_WIDTH) ++width;
  }
};

// Writes whole 16-bit units, high byte first, and counts on when they no longer fit.
class Bit_Writer {
 public:
  explicit Bit_Writer(Bytes block) : block_(block) {}

  void Put(u32 code, int width) {
    bits_ = bits_ << width | code;
    pending_ += width;
    if (pending_ < 16) return;
    pending_ -= 16;
    if (position_ + 2 <= block_.size()) {
      block_[position_] = bits_ >> (pending_ + 8);
      block_[position_ + 1] = bits_ >> pending_;
    }
    position_ += 2;
  }

  size_t Position() const { return position_; }

 private:
  Bytes block_;
  size_t position_ = sizeof(LZW_BLOCK);
  u32 bits_ = 0;
  int pending_ = 0;
};

// Reads zeros once the stream has ended.
class Bit_Reader {
 public:
  explicit Bit_Reader(Const_Bytes stream) : stream_(stream) {}

  u32 Get(int width) {
    const u32 bits = Window(position_ / 8) << position_ % 8;
    position_ += width;
    return bits >> (32 - width);
  }

 private:
  // Four bytes, the first of them highest.
  u32 Window(size_t first) const {
    if (first + sizeof(u32) <= stream_.size()) return __builtin_bswap32(Load<u32>(stream_, first));
    u32 window = 0;
    for (size_t i = first; i < first + sizeof(u32); ++i) {
      window = window << 8 | (i < stream_.size() ? stream_[i] : 0);
    }
    return window;
  }

  Const_Bytes stream_;
  size_t position_ = 0;  // in bits
};

// The strings that the compressor knows. A short text uses, and clears, only part of the slots.
class Dictionary {
 public:
  Dictionary(Lzw_Tables& tables, size_t text_length)
      : tables_(tables), size_(std::min(std::bit_ceil(text_length * 8), tables.slots.size())) {
    Clear();
  }

  void Clear() { std::fill_n(tables_.slots.begin(), size_, 0); }

  // The slot with the string's code, or the empty one where it belongs.
  u16& Slot_For(u32 prefix, u8 last) {
    // The prefix is not scrambled: it is what each step of the text has to wait for.
    for (size_t i = prefix ^ (last * GOLDEN_RATIO >> 18);; i += ODD_STRIDE) {
      u16& slot = tables_.slots[i & (size_ - 1)];
      if (slot == 0 || tables_.strings[slot] == (prefix << 8 | last)) return slot;
    }
  }

  void Add(u16& slot, u32 code, u32 prefix, u8 last) {
    slot = code;
    tables_.strings[code] = prefix << 8 | last;
  }

 private:
  static constexpr u32 GOLDEN_RATIO = 0x9E3779B1;
  static constexpr size_t ODD_STRIDE = 0x1235;  // reaches every slot

  Lzw_Tables& tables_;
  size_t size_;
};

// A full dictionary is kept for as long as the text that it has covered goes on shrinking.
class Ratio_Watch {
 public:
  Ratio_Watch(size_t read, size_t written) : read_before_(read), written_before_(written) {}

  bool Calls_For_Clear(size_t read, size_t written) {
    const size_t count = read - read_before_;
    if (count <= checkpoint_) return false;
    const size_t ratio = (written - written_before_) * 100 / count;
    const bool worse = ratio > last_ratio_;
    last_ratio_ = ratio;
    checkpoint_ = count + INTERVAL;
    return worse;
  }

 private:
  static constexpr size_t INTERVAL = 100;

  size_t read_before_;
  size_t written_before_;
  size_t last_ratio_ = 100;
  size_t checkpoint_ = INTERVAL;
};

// Gives the length that the block needs, which may be more than it has.
size_t Write_Codes(Const_Bytes text, Bytes block, Lzw_Tables& tables) {
  Dictionary dictionary(tables, text.size());
  Bit_Writer out(block);
  Ratio_Watch watch(0, out.Position());
  Code_Space codes;

  u32 string = text[0];
  for (size_t i = 1; i < text.size(); ++i) {
    u16& slot = dictionary.Slot_For(string, text[i]);
    if (slot != 0) {
      string = slot;
      continue;
    }
    if (!codes.Is_Full()) dictionary.Add(slot, codes.next++, string, text[i]);
    out.Put(string, codes.width);
    string = text[i];
    codes.Widen(0);
    if (codes.Is_Full() && watch.Calls_For_Clear(i + 1, out.Position())) {
      out.Put(CLEAR, codes.width);
      codes = {};
      dictionary.Clear();
      watch = {i + 1, out.Position()};
    }
  }
  out.Put(string, codes.width);
  codes.Widen(1);
  for (const u32 code : {END, 0U, 0U, 0U}) out.Put(code, codes.width);
  return out.Position();
}

// A string of the expander's dictionary is a run of the text that it has written.
struct Run {
  u16 start;
  u16 length;
};

// The run may reach into its own copy by one byte.
void Repeat(std::span<char> text, Run run, size_t position) {
  constexpr size_t STRIDE = sizeof(u64);
  const bool short_run = run.length <= STRIDE && run.start + run.length <= position;
  if (short_run && position + STRIDE <= text.size()) {
    Store(Bytes_Of(text), position, Load<u64>(Bytes_Of(text), run.start));
  } else {
    for (size_t i = 0; i < run.length; ++i) text[position + i] = text[run.start + i];
  }
}

// Gives the text's length, which leaves room for a NUL.
std::optional<size_t> Read_Codes(Bit_Reader in, std::span<char> text) {
  std::array<Run, LZW_CODES> strings;
  Code_Space codes;
  Run previous{};  // empty before the first code of a dictionary
  for (u16 position = 0;; position += previous.length) {
    const u32 code = in.Get(codes.width);
    if (code == END) return position;
    if (code == CLEAR) {
      codes = {};
      previous = {};
      continue;
    }
    if (previous.length != 0 && !codes.Is_Full()) {
      strings[codes.next++] = {previous.start, static_cast<u16>(previous.length + 1)};
      codes.Widen(1);
    }
    if (code >= codes.next) return std::nullopt;
    previous = {position, code < CLEAR ? u16{1} : strings[code].length};
    if (size_t{position} + previous.length >= text.size()) return std::nullopt;
    if (code < CLEAR) {
      text[position] = static_cast<char>(code);
    } else {
      Repeat(text, strings[code], position);
    }
  }
}

}  // namespace

u16 Lzw_Compress(std::string_view text, Bytes block, u32 raw_limit, Lzw_Tables& tables) {
  const auto total = static_cast<u16>(sizeof(LZW_BLOCK) + text.size() + 1);
  block = block.first(total);
  size_t stored = text.size() > raw_limit ? Write_Codes(Bytes_Of(text), block, tables) : total;
  if (stored >= total) {
    stored = total;
    std::copy_n(Bytes_Of(text).begin(), text.size(), block.begin() + sizeof(LZW_BLOCK));
    block.back() = 0;
  }
  Store(block, 0, LZW_BLOCK{total, static_cast<u16>(stored)});
  return stored;
}

size_t Lzw_Text_Length(Const_Bytes block) {
  return std::max<size_t>(Load<LZW_BLOCK>(block).total, sizeof(LZW_BLOCK)) - sizeof(LZW_BLOCK);
}

int Lzw_Expand(Const_Bytes block, std::span<char> text) {
  if (block.size() < sizeof(LZW_BLOCK)) return -1;
  const auto [total, stored] = Load<LZW_BLOCK>(block);
  if (stored <= sizeof(LZW_BLOCK) || stored > total || stored > block.size()) return -1;
  if (Lzw_Text_Length(block) > text.size()) return -1;

  const Const_Bytes data = block.first(stored).subspan(sizeof(LZW_BLOCK));
  if (stored == total) {
    Text_Of(data).copy(text.data(), data.size());
    return data.back() == 0 ? 0 : -1;
  }
  const auto length = Read_Codes(Bit_Reader(data), text.first(Lzw_Text_Length(block)));
  if (!length) return -1;
  text[*length] = '\0';
  return 0;
}

}  // namespace karvelon

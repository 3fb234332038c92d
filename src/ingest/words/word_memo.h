// News repeats its words, so what was worked out for a word once is worth remembering.
#pragma once

#include <array>

#include "format/limits.h"

namespace karvelon {

// A note on each of many words, in a table of fixed size. A word simply displaces the one that had
// its slot, and long words, which are rare, are not kept at all.
template <class Note>
class Word_Memo {
 public:
  // The note kept on a word, or else the one that `work_out` gives. It may be added to until the
  // next call. The word is not empty.
  Note& Recall(std::string_view word, auto work_out) {
    if (word.size() > sizeof(Key)) return unkept_ = work_out();
    const Key key = Key_Of(word);
    Slot& slot = slots_[(key.head * MIXER + key.tail) * MIXER >> (64 - SLOT_BITS)];
    if (slot.key != key || slot.length != word.size()) {
      slot = {key, static_cast<u16>(word.size()), work_out()};
    }
    return slot.note;
  }

 private:
  static constexpr int SLOT_BITS = 15;
  static constexpr u64 MIXER = 0x9E3779B97F4A7C15;  // 2^64 divided by the golden ratio

  // A word's first and last bytes. They may overlap, and with its length they identify it.
  struct Key {
    u64 head;
    u64 tail;
    bool operator==(const Key&) const = default;
  };

  // None lies across two lines of the cache.
  struct alignas(32) Slot {
    Key key;
    u16 length;  // 0 in an empty slot
    Note note;
  };

  // Two cases cover every length, because a branch on the length is hard to predict.
  static Key Key_Of(std::string_view word) {
    const Const_Bytes bytes = Bytes_Of(word);
    const size_t size = bytes.size();
    if (size < sizeof(u32)) return {u64{bytes[0]} << 8 | bytes[size / 2], bytes[size - 1]};

    const auto join = [bytes](size_t a, size_t b) {
      return u64{Load<u32>(bytes, a)} << 32 | Load<u32>(bytes, b);
    };
    const size_t step = size >= sizeof(u64) ? sizeof(u32) : 0;
    const size_t last = size - sizeof(u32);
    return {join(0, step), join(last - step, last)};
  }

  std::array<Slot, 1 << SLOT_BITS> slots_{};
  Note unkept_{};
};

}  // namespace karvelon

// A text of bounded length that needs no allocation.
#pragma once

#include <algorithm>
#include <array>

#include "platform/host/bytes.h"

namespace karvelon {

// The length is one byte, so a Capacity is at most 255, and no NUL marks the end: only length_
// does.
template <u8 Capacity>
class Short_Text {
 public:
  Short_Text() = default;
  explicit Short_Text(std::string_view text) { Append(text); }

  // The view points into this object, so it must not outlive it.
  std::string_view View() const { return {chars_.data(), length_}; }
  operator std::string_view() const { return View(); }
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  bool Has_Room(size_t length) const { return length_ + length <= Capacity; }

  // The old characters stay in the array, and the next Append writes over them.
  void Clear() { length_ = 0; }
  // What is appended must fit.
  void Append(char c) {
    assert(Has_Room(1));
    chars_[length_++] = c;
  }
  void Append(std::string_view text) {
    assert(Has_Room(text.size()));
    std::ranges::copy(text, chars_.begin() + length_);
    length_ += text.size();
  }

 private:
  std::array<char, Capacity> chars_{};
  u8 length_ = 0;
};

}  // namespace karvelon

// What the checker's readers share: bytes that cannot be overrun, and the walk of a stored tree.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "support/files.h"

namespace karvelon::test {

inline void Require(bool holds, const char* rule) {
  if (!holds) throw std::runtime_error(rule);
}

class Raw_Bytes {
 public:
  explicit Raw_Bytes(std::string bytes) : bytes_(std::move(bytes)) {}
  Raw_Bytes(const fs::path& file, u64 offset, size_t size)
      : bytes_(File_Text(file, offset, size)) {}

  std::string_view Text(size_t offset, size_t size) const {
    Require(offset <= bytes_.size() && size <= bytes_.size() - offset,
            "a number points outside its table");
    return std::string_view(bytes_).substr(offset, size);
  }

  template <class T>
  T As(size_t offset) const {
    return Load<T>(Bytes_Of(Text(offset, sizeof(T))));
  }
  u8 Byte(size_t offset) const { return As<u8>(offset); }
  u16 Word(size_t offset) const { return As<u16>(offset); }
  u32 Long(size_t offset) const { return As<u32>(offset); }

 private:
  std::string bytes_;
};

// The nodes of a tree from left to right. `children(node)` gives a pair, in which `none` stands for
// no child. Meeting more than `nodes` nodes means a circle.
std::vector<u16> In_Order(u16 root, u16 none, size_t nodes, auto children) {
  std::vector<u16> order;
  std::vector<u16> path;
  const auto descend = [&](u16 node) {
    do {
      path.push_back(node);
      Require(order.size() + path.size() <= nodes, "a tree has more nodes than its count");
      node = children(node).first;
    } while (node != none);
  };
  if (nodes > 0) descend(root);
  while (!path.empty()) {
    order.push_back(path.back());
    path.pop_back();
    if (const u16 right = children(order.back()).second; right != none) descend(right);
  }
  Require(order.size() == nodes, "a tree has fewer nodes than its count");
  return order;
}

// Sorts as the dictionaries of words do: the shorter first.
inline std::pair<size_t, std::string> Length_First(std::string_view word) {
  return {word.size(), std::string(word)};
}

}  // namespace karvelon::test

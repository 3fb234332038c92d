// Binary search trees kept as an array of links beside an array of keys. The links are stored, so
// a tree is never rebalanced and may be as deep as it is large: nothing here recurses.
#pragma once

#include <optional>
#include <vector>

#include "format/limits.h"

namespace karvelon {

struct TREE_LINK {
  u16 left;
  u16 right;
  bool operator==(const TREE_LINK&) const = default;
};

// A view of one tree. Each walk takes `compare(node)`, which orders the key sought against that
// node's key and gives an int or a standard ordering.
struct Tree {
  std::span<TREE_LINK> links;
  u16 count;     // nodes in the tree
  u16 root;      // without meaning in an empty tree
  u16 no_child;  // the link that leads nowhere

  struct Place {
    std::optional<u16> found;  // the node with the key
    u16* link = nullptr;       // or the link to hang it on; null in an empty tree

    void Attach(u16 node) const {
      if (link != nullptr) *link = node;
    }
  };

  Place Seek(auto compare) const { return count == 0 ? Place{} : Seek_From(root, compare); }

  Place Seek_From(u16 node, auto compare) const {
    for (;;) {
      const auto order = compare(node);
      if (order == 0) return {.found = node};
      u16& link = order < 0 ? links[node].left : links[node].right;
      if (link == no_child) return {.found = std::nullopt, .link = &link};
      node = link;
    }
  }

  std::optional<u16> Find(auto compare) const { return Seek(compare).found; }

  // Whether a tree read from a file is safe to walk: every link leads to a node that `is_node`
  // accepts, and no node is reached twice.
  bool Is_Sound(auto is_node) const {
    std::vector<bool> reached(links.size());
    std::vector<u16> pending(count == 0 ? 0 : 1, root);
    while (!pending.empty()) {
      const u16 node = pending.back();
      pending.pop_back();
      if (node >= links.size() || reached[node] || !is_node(node)) return false;
      reached[node] = true;
      for (const u16 child : {links[node].left, links[node].right}) {
        if (child != no_child) pending.push_back(child);
      }
    }
    return true;
  }
};

// A tree of the current pack. Its nodes are 0 .. count - 1 in order of arrival, so node 0 is the
// root and can stand for "no child".
inline Tree Pack_Tree(std::span<TREE_LINK> links, u16 count) { return {links, count, 0, 0}; }

// Takes the newest nodes off a pack tree, until `count` is down to `keep`, and leaves their links
// blank, as in a new pack. The newest node is always a leaf: nothing came after it to hang below
// it. `order(node, other)` compares the keys of two nodes. `unhung(node, before)` runs while the
// node's key is still there, with the node that comes last before it in the tree's order, if any.
void Unhang_Newest_Nodes(std::vector<TREE_LINK>& links, u16& count, u16 keep, auto order,
                         auto unhung) {
  while (count > keep) {
    const u16 node = --count;
    std::optional<u16> before;
    for (u16 at = 0; at != node;) {
      const bool after = order(node, at) > 0;
      if (after) before = at;
      u16& link = after ? links[at].right : links[at].left;
      if (link == 0) break;  // not in the tree, which only damage can do
      at = link;
      if (at == node) link = 0;
    }
    unhung(node, before);
    links[node] = {};
  }
}

// The same for a tree of `keys`, whose slots are left blank too.
template <class Key>
void Unhang_Newest(std::vector<Key>& keys, std::vector<TREE_LINK>& links, u16& count, u16 keep,
                   auto unhung) {
  const auto order = [&](u16 node, u16 other) { return keys[node] <=> keys[other]; };
  Unhang_Newest_Nodes(links, count, keep, order, [&](u16 node, std::optional<u16> before) {
    unhung(node, before);
    keys[node] = {};
  });
}

// A tree of the global dictionary, whose nodes are any slots in use.
inline Tree Global_Tree(std::span<TREE_LINK> links, u16 count, u16 root) {
  return {links, count, root, NONE};
}

constexpr TREE_LINK GLOBAL_LEAF{NONE, NONE};

}  // namespace karvelon

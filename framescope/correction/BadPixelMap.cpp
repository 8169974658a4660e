/*
 * Keeps keys in order in a red-black tree whose nodes lie in one array and refer to each other by
 * index. New nodes take the next free place and never move, so the array itself records the
 * insertion order while the links give the key order. Index 0 is a black sentinel that stands for
 * every missing child and for the root's parent. init() must succeed before insert() stores
 * anything.
 */
#include "BadPixelMap.h"

#include <limits>
#include <new>

namespace {
constexpr uint32_t kRed = 0;
constexpr uint32_t kBlack = 1;
}  // namespace

bool BadPixelMap::init(uint32_t capacity) {
  nodes_.reset();
  count_ = capacity_ = root_ = 0;
  // Keeps capacity + 1 within the 32-bit signed indexes that the links use.
  if (capacity >= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
  nodes_.reset(new (std::nothrow) BadPixelNode[capacity + 1]);
  if (!nodes_) return false;
  nodes_[0] = BadPixelNode{};  // the black sentinel
  capacity_ = static_cast<int32_t>(capacity);
  return true;
}

void BadPixelMap::insert(int64_t key, int64_t count, uint16_t v0, uint16_t v1, uint16_t v2,
                         uint16_t v3) {
  if (!nodes_) return;
  int32_t parent = 0;
  for (int32_t x = root_; x != 0;) {
    BadPixelNode& node = at(x);
    if (key == node.key) {
      if (count > node.count) node.count = count;
      return;
    }
    parent = x;
    x = key < node.key ? node.left : node.right;
  }
  // Tested after the search, so a full map still raises the count of a key it holds.
  if (count_ == capacity_) return;
  const int32_t z = ++count_;
  BadPixelNode& node = at(z);
  // A red node leaves the number of black nodes on each path unchanged; only a red parent then
  // needs repair.
  node = BadPixelNode{key, count, v0, v1, v2, v3, 0, 0, parent, kRed};
  if (parent == 0) {
    root_ = z;
  } else if (key < at(parent).key) {
    at(parent).left = z;
  } else {
    at(parent).right = z;
  }
  insertFixup(z);
}

// Lifts the right child y, which must exist, into the place of x. The left subtree of y lies
// between the two keys and so becomes the right subtree of x; key order is kept.
void BadPixelMap::rotateLeft(int32_t x) {
  const int32_t y = at(x).right;
  at(x).right = at(y).left;
  if (at(y).left != 0) at(at(y).left).parent = x;
  at(y).parent = at(x).parent;
  const int32_t p = at(x).parent;
  if (p == 0) {
    root_ = y;
  } else if (at(p).left == x) {
    at(p).left = y;
  } else {
    at(p).right = y;
  }
  at(y).left = x;
  at(x).parent = y;
}

void BadPixelMap::rotateRight(int32_t x) {
  const int32_t y = at(x).left;
  at(x).left = at(y).right;
  if (at(y).right != 0) at(at(y).right).parent = x;
  at(y).parent = at(x).parent;
  const int32_t p = at(x).parent;
  if (p == 0) {
    root_ = y;
  } else if (at(p).right == x) {
    at(p).right = y;
  } else {
    at(p).left = y;
  }
  at(y).right = x;
  at(x).parent = y;
}

// Removes a red node under a red parent. Inserting 1, 2, 3 puts red 3 under red 2 with a black
// uncle: 2 turns black, 1 red, and rotateLeft(1) makes 2 the root. The grandparent always exists,
// since a red parent cannot be the root.
void BadPixelMap::insertFixup(int32_t z) {
  while (at(at(z).parent).colour == kRed) {
    const int32_t p = at(z).parent;
    const int32_t g = at(p).parent;
    const bool leftSide = at(g).left == p;
    const int32_t uncle = leftSide ? at(g).right : at(g).left;
    if (at(uncle).colour == kRed) {
      at(p).colour = at(uncle).colour = kBlack;
      at(g).colour = kRed;
      z = g;
      continue;
    }
    if (leftSide) {
      // An inner child is first turned into an outer one; a single rotation about g would not part
      // the two reds otherwise.
      if (at(p).right == z) {
        z = p;
        rotateLeft(z);
      }
      at(at(z).parent).colour = kBlack;
      at(g).colour = kRed;
      rotateRight(g);
    } else {
      if (at(p).left == z) {
        z = p;
        rotateRight(z);
      }
      at(at(z).parent).colour = kBlack;
      at(g).colour = kRed;
      rotateLeft(g);
    }
  }
  at(root_).colour = kBlack;
  at(0).parent = 0;
}

const BadPixelNode* BadPixelMap::first() const {
  if (!nodes_ || root_ == 0) return nullptr;
  int32_t x = root_;
  while (nodes_[x].left != 0) x = nodes_[x].left;
  return &nodes_[x];
}

// The node must point into this map's pool, because its index comes from its address; a copy from
// nodeAt() will not do.
const BadPixelNode* BadPixelMap::next(const BadPixelNode* node) const {
  if (!node) return nullptr;
  int32_t x = static_cast<int32_t>(node - nodes_.get());
  if (nodes_[x].right != 0) {
    x = nodes_[x].right;
    while (nodes_[x].left != 0) x = nodes_[x].left;
    return &nodes_[x];
  }
  int32_t p = nodes_[x].parent;
  while (p != 0 && nodes_[p].right == x) {
    x = p;
    p = nodes_[p].parent;
  }
  return p == 0 ? nullptr : &nodes_[p];
}

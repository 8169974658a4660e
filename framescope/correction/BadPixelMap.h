// A bounded ordered map from a 64-bit pixel key to a hit count and four
// channel values: one node pool taken at set-up, no removal, new keys dropped
// once full, and entries readable in key order and in insertion order.
#pragma once

#include <cstdint>
#include <memory>

struct BadPixelNode {
  int64_t key = 0;
  int64_t count = 0;
  uint16_t value0 = 0, value1 = 0, value2 = 0, value3 = 0;
  // Pool indexes; 0 is the shared sentinel leaf.
  int32_t left = 0, right = 0, parent = 0;
  uint32_t colour = 1;  // 0 red, 1 black
};

class BadPixelMap {
 public:
  BadPixelMap() = default;
  BadPixelMap(const BadPixelMap&) = delete;
  BadPixelMap& operator=(const BadPixelMap&) = delete;

  // Takes the pool of capacity + 1 nodes; false (and an invalid map that
  // ignores inserts) when the memory is not there.
  bool init(uint32_t capacity);
  // Adds the key, or raises the stored count of a present key to `count` when
  // that is larger; the values stay those of the first insertion.
  void insert(int64_t key, int64_t count, uint16_t v0, uint16_t v1, uint16_t v2, uint16_t v3);

  const BadPixelNode* first() const;
  const BadPixelNode* next(const BadPixelNode* node) const;
  // The entry with insertion number i, 0 <= i < count().
  BadPixelNode nodeAt(int32_t i) const { return nodes_[i + 1]; }
  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  bool valid() const { return nodes_ != nullptr; }

 private:
  void rotateLeft(int32_t x);
  void rotateRight(int32_t x);
  void insertFixup(int32_t x);
  BadPixelNode& at(int32_t i) { return nodes_[i]; }

  std::unique_ptr<BadPixelNode[]> nodes_;
  int32_t root_ = 0;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

// Bad-pixel statistics: the fixed-capacity red-black tree the runs collect
// pixels and clusters in, the pixel tests, the scan of one frame, the cluster
// pass, the rows of the result tables with their sorting and merging, and the
// CSV export of a table's positions.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame_view.h"

namespace analysis {

inline constexpr int kMaxBadPixels = 1000000;
inline constexpr uint16_t kNoValue = 0xFFFF;

inline int64_t RowKey(int x, int y) { return static_cast<int64_t>(y) * 65536 + x; }
inline int64_t ColumnKey(int x, int y) { return static_cast<int64_t>(x) * 65536 + y; }

// Plain so that a pool is not touched until its nodes are handed out.
struct BadPixelTreeNode {
  int64_t key;
  int64_t count;
  uint16_t values[4];
  BadPixelTreeNode* left;
  BadPixelTreeNode* right;
  BadPixelTreeNode* parent;
  int32_t colour;  // 1 black, 0 red
};

// Ordered set of pixel keys in one block of capacity + 1 nodes (node 0 the
// sentinel); a key inserted again keeps the larger count and its first
// values; keys beyond the capacity are dropped.
class BadPixelTree {
 public:
  BadPixelTree() = default;
  explicit BadPixelTree(int capacity) { Init(capacity); }
  BadPixelTree(const BadPixelTree&) = delete;
  BadPixelTree& operator=(const BadPixelTree&) = delete;
  BadPixelTree(BadPixelTree&&) = default;
  BadPixelTree& operator=(BadPixelTree&&) = default;

  bool Init(int capacity);
  void Insert(int64_t key, int64_t count, const uint16_t values[4]);
  void Release();

  bool valid() const { return valid_; }
  int count() const { return count_; }
  int capacity() const { return capacity_; }
  // Node i (1 ... count) in insertion order.
  const BadPixelTreeNode& node(int i) const { return pool_[i]; }
  // Walk in ascending key order.
  const BadPixelTreeNode* First() const;
  const BadPixelTreeNode* Next(const BadPixelTreeNode* n) const;
  bool IsEnd(const BadPixelTreeNode* n) const { return n == nil(); }
  // Red-black invariants hold (tests).
  bool CheckInvariants() const;

 private:
  BadPixelTreeNode* nil() const { return pool_.get(); }
  void Split(BadPixelTreeNode* x, int64_t key);
  void RotateLeft(BadPixelTreeNode* n);
  void RotateRight(BadPixelTreeNode* n);
  void Replace(BadPixelTreeNode* n, BadPixelTreeNode* y);
  int Check(const BadPixelTreeNode* n, int64_t lo, int64_t hi, bool& ok) const;
  int count_ = 0, capacity_ = 0;
  BadPixelTreeNode* root_ = nullptr;
  std::unique_ptr<BadPixelTreeNode[]> pool_;
  bool valid_ = false;
};

// One row of a bad-pixel table.
struct BadPixelInfor {
  int32_t col = -1;
  int32_t row = -1;
  int32_t size = 0;
  uint16_t values[4] = {0, 0, 0, 0};
};
static_assert(sizeof(BadPixelInfor) == 20);

enum BadPixelTableKind { kSinglePixels = 0, kHorizontalClusters = 1, kVerticalClusters = 2 };

// The rows of one table (the window shows them owner-drawn).
class BadPixelRows {
 public:
  // Sizes the row array to `capacity` default rows; false (and no rows) when
  // the memory cannot be had.
  bool Reset(int capacity);
  // Appends a row; false when the table is full (the row is dropped).
  bool AddRecord(const BadPixelInfor& r);
  // Ascending (col, row); rows of one pixel become one with the first row's
  // values and the largest size.
  void SortAndMerge();
  // The table's column sort: by the kind's primary and secondary field of
  // column c, ascending or descending; columns without a key keep the order.
  void SortByColumn(int kind, int column, bool ascending);
  // The cell text of a row (column 0 numbers the rows from 1).
  std::string CellText(int kind, int index, int column) const;

  int count = 0;
  int channels = 1;
  std::vector<BadPixelInfor> rows;
};

// 0 "In of Range" lower < v < upper, 1 with equality, 2 "Out of Range"
// v > upper or v < lower, 3 with equality; other modes never hold.
bool InRange(int mode, int v, int lower, int upper);

// What makes a pixel bad in one run. Thresholds indexed gray, red, green,
// blue, fourth; `enabled` red, green, blue, fourth.
struct BadPixelCriteria {
  int mode = 2;
  int lower[5] = {0, 0, 0, 0, 0};
  int upper[5] = {0, 200, 200, 200, 200};
  bool enabled[4] = {true, true, true, true};
  // Values recorded with a bad pixel: red, green, blue, fourth (0xFFFF absent).
  bool IsBad(const FrameView& frame, int x, int y, uint16_t values[4]) const;
};

// A whole run over one or more frames: the single, horizontal and vertical
// trees, and per frame the row and column trees.
class BadPixelRun {
 public:
  BadPixelRun(const BadPixelCriteria& criteria, const PixelRect& scan, int horzMin, int vertMin, int64_t frames,
              int width, int height);
  // Scans one frame and adds its pixels and clusters.
  void AddFrame(const FrameView& frame, const std::atomic<bool>* running = nullptr);
  // Fills the three tables (single, horizontal, vertical), sorted and merged;
  // true when one of them is full.
  bool Transfer(BadPixelRows tables[3]);
  int capacity() const { return cap_; }
  // A tree or a table of the run could not be allocated: the run found fewer
  // or no pixels.
  bool memoryShort() const { return memoryShort_; }

 private:
  BadPixelCriteria criteria_;
  PixelRect scan_;
  int horzMin_, vertMin_;
  int cap_;
  bool memoryShort_ = false;
  BadPixelTree single_, horizontal_, vertical_;
};

// The ROI bad-pixel search's test: a sample outside its [lower, upper] band;
// bands (lower, upper) of gray, red, green, blue, fourth.
struct RoiSearchLimits {
  int lower[5] = {0, 0, 0, 0, 0};
  int upper[5] = {0, 200, 200, 200, 200};
  bool IsBad(const FrameView& frame, int x, int y) const;
};
// The search area of the ROI bad-pixel dialog: area 0 the typed rectangle
// (x, y, width, height), 1 ... 4 the quadrants A, B, C, D of the frame.
PixelRect RoiSearchArea(int area, int x, int y, int width, int height, int frameWidth, int frameHeight);

// The positions file: "comment line,", "input,output", then "col,row" per
// point, CR LF line ends, then one zero byte. False when the file cannot be
// written.
bool WritePointsCsv(const std::string& path, const std::vector<std::pair<int, int>>& points);

}  // namespace analysis

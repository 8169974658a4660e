/*
 * Finds pixels whose samples meet a criterion, gathers them over many frames with their horizontal
 * and vertical runs, and turns them into table rows. BadPixelRun::AddFrame puts one frame's hits
 * into two temporary trees, ordered by row and by column; CollectRuns walks these in key order and
 * feeds three trees that last for the whole run. After the frames, Transfer copies those trees
 * into BadPixelRows, which merges, sorts and formats them. The trees take their nodes from a pool
 * of fixed size, so results beyond the capacity are dropped. The region search and the point file
 * writer stand apart from this path.
 */
#include "bad_pixels.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <tuple>

namespace analysis {

// ---------------------------------------------------------------------------
// Tree: top-down insertion in the manner of a 2-3-4 tree.

constexpr int32_t kBlack = 1, kRed = 0;

// Allocates every node at once, so Insert never allocates. Slot 0 is the black sentinel that
// stands for "no child" and "no parent"; real nodes fill slots 1 to capacity in insertion order.
// After a failure the tree stays invalid and Insert does nothing.
bool BadPixelTree::Init(int capacity) {
  Release();
  if (capacity < 0) return false;
  pool_.reset(new (std::nothrow) BadPixelTreeNode[static_cast<size_t>(capacity) + 1]);
  if (!pool_) return false;
  BadPixelTreeNode* s = nil();
  *s = BadPixelTreeNode{0, 0, {kNoValue, kNoValue, kNoValue, kNoValue}, nullptr, nullptr, nullptr, kBlack};
  root_ = s;
  count_ = 0;
  capacity_ = capacity;
  valid_ = true;
  return true;
}

void BadPixelTree::Release() {
  pool_.reset();
  root_ = nullptr;
  count_ = capacity_ = 0;
  valid_ = false;
}

void BadPixelTree::Insert(int64_t key, int64_t count, const uint16_t values[4]) {
  if (!valid_) return;
  BadPixelTreeNode* x = root_;
  BadPixelTreeNode* p = root_;
  while (x != nil()) {
    // Splitting on the way down means the repair after the insertion never has to climb. The
    // sentinel is black, so a leaf is not split.
    if (x->left->colour == kRed && x->right->colour == kRed) Split(x, key);
    p = x;
    if (key < x->key) {
      x = x->left;
    } else if (key > x->key) {
      x = x->right;
    } else {
      // A repeated key keeps its first values and the larger count.
      if (x->count < count) x->count = count;
      return;
    }
  }
  // Checked only after the search, so a full tree drops new keys but can still raise the count of
  // one it holds.
  if (count_ == capacity_) return;
  BadPixelTreeNode* n = &pool_[++count_];
  *n = BadPixelTreeNode{key, count, {values[0], values[1], values[2], values[3]}, nil(), nil(), p, kRed};
  if (root_ == nil()) {
    n->parent = nil();
    root_ = n;
  } else if (key < p->key) {
    p->left = n;
  } else {
    p->right = n;
  }
  // The new node's children are both the sentinel, so recolouring them changes nothing and the
  // call serves only to repair a red parent.
  Split(n, key);
}

// Passes the black of x down to its two children, then repairs the case of two reds in a row. The
// key being inserted tells on which side of its parent x lies. A red parent is never the root, so
// the grandparent is a real node.
void BadPixelTree::Split(BadPixelTreeNode* x, int64_t key) {
  x->colour = kRed;
  x->left->colour = kBlack;
  x->right->colour = kBlack;
  BadPixelTreeNode* p = x->parent;
  if (p->colour == kRed) {
    BadPixelTreeNode* g = p->parent;
    g->colour = kRed;
    if (p->key < g->key) {
      // An inner grandchild needs two rotations, an outer one a single rotation. With g 30, p 10
      // and x 20, the first lifts 20 above 10 and the second lifts it above 30, leaving 20 black
      // over red 10 and 30.
      if (key > p->key) {
        x->colour = kBlack;
        RotateLeft(p);
        RotateRight(x->parent);
      } else {
        p->colour = kBlack;
        RotateRight(g);
      }
    } else {
      if (key < p->key) {
        x->colour = kBlack;
        RotateRight(p);
        RotateLeft(x->parent);
      } else {
        p->colour = kBlack;
        RotateLeft(g);
      }
    }
  }
  root_->colour = kBlack;
}

// Hangs y where n was. Comparing keys finds the right side because y comes from n's subtree; n's
// parent link must still be the old one, so the rotations change it afterwards.
void BadPixelTree::Replace(BadPixelTreeNode* n, BadPixelTreeNode* y) {
  y->parent = n->parent;
  if (n->parent == nil())
    root_ = y;
  else if (y->key < n->parent->key)
    n->parent->left = y;
  else
    n->parent->right = y;
}

// Lifts the right child, which must be a real node. Its left subtree holds the keys between the
// two and moves under n. Colours are left to Split.
void BadPixelTree::RotateLeft(BadPixelTreeNode* n) {
  BadPixelTreeNode* y = n->right;
  n->right = y->left;
  if (y->left != nil()) y->left->parent = n;
  Replace(n, y);
  y->left = n;
  n->parent = y;
}

void BadPixelTree::RotateRight(BadPixelTreeNode* n) {
  BadPixelTreeNode* y = n->left;
  n->left = y->right;
  if (y->right != nil()) y->right->parent = n;
  Replace(n, y);
  y->right = n;
  n->parent = y;
}

// Null means an invalid tree; an empty one answers the sentinel, so callers have to test for both.
const BadPixelTreeNode* BadPixelTree::First() const {
  if (!valid_) return nullptr;
  const BadPixelTreeNode* n = root_;
  if (n == nil()) return n;
  while (n->left != nil()) n = n->left;
  return n;
}

// Without a right subtree, the successor is the first ancestor reached from a left child. After
// the last key the climb ends at the root's parent, the sentinel.
const BadPixelTreeNode* BadPixelTree::Next(const BadPixelTreeNode* n) const {
  if (n->right != nil()) {
    n = n->right;
    while (n->left != nil()) n = n->left;
    return n;
  }
  const BadPixelTreeNode* p = n->parent;
  while (p != nil() && n == p->right) {
    n = p;
    p = p->parent;
  }
  return p;
}

// Answers the number of black nodes on a path down, counting the sentinel as 1, which must agree
// on both sides. The bounds are exclusive and narrow at each level; ok is only ever cleared, so
// one fault anywhere sticks.
int BadPixelTree::Check(const BadPixelTreeNode* n, int64_t lo, int64_t hi, bool& ok) const {
  if (n == nil()) return 1;
  if (n->key <= lo || n->key >= hi) ok = false;
  if (n->colour == kRed && (n->left->colour == kRed || n->right->colour == kRed)) ok = false;
  if (n->left != nil() && n->left->parent != n) ok = false;
  if (n->right != nil() && n->right->parent != n) ok = false;
  const int l = Check(n->left, lo, n->key, ok);
  const int r = Check(n->right, n->key, hi, ok);
  if (l != r) ok = false;
  return l + (n->colour == kBlack ? 1 : 0);
}

bool BadPixelTree::CheckInvariants() const {
  if (!valid_) return true;
  bool ok = root_->colour == kBlack && nil()->colour == kBlack;
  Check(root_, INT64_MIN, INT64_MAX, ok);
  return ok;
}

// ---------------------------------------------------------------------------
// Table rows.

bool BadPixelRows::Reset(int capacity) {
  count = 0;
  try {
    // Sized in advance, since AddRecord writes into existing slots only; after a failed allocation
    // it therefore refuses every row.
    rows.assign(static_cast<size_t>(std::max(0, capacity)), BadPixelInfor{});
    return true;
  } catch (const std::bad_alloc&) {
    std::vector<BadPixelInfor>().swap(rows);
    return false;
  }
}

bool BadPixelRows::AddRecord(const BadPixelInfor& r) {
  // A refused row also answers false, so the result does not tell whether the row was stored.
  if (count >= kMaxBadPixels || count >= static_cast<int>(rows.size())) return false;
  rows[count++] = r;
  // Merging near the limit frees the slots of repeated pixels; true tells
  // that it ran.
  if (count + 1 < kMaxBadPixels) return false;
  SortAndMerge();
  return true;
}

void BadPixelRows::SortAndMerge() {
  if (count < 1) return;
  // Stable, so the row that was added first keeps its values.
  std::stable_sort(rows.begin(), rows.begin() + count, [](const BadPixelInfor& a, const BadPixelInfor& b) {
    return std::tie(a.col, a.row) < std::tie(b.col, b.row);
  });
  int out = 0;
  for (int i = 0; i < count; ++i) {
    if (out > 0 && rows[out - 1].col == rows[i].col && rows[out - 1].row == rows[i].row) {
      // The same pixel with sizes 2 and 4 becomes one row of size 4. Writing in place works
      // because out never passes i.
      rows[out - 1].size = std::max(rows[out - 1].size, rows[i].size);
    } else {
      rows[out++] = rows[i];
    }
  }
  count = out;
}

namespace {

// Column numbers are those of CellText; a column without an entry cannot be sorted by.
struct SortKey {
  int column;
  int32_t BadPixelInfor::*primary;
  int32_t BadPixelInfor::*secondary;
};
// Primary and secondary field of each sortable column, by table kind.
const SortKey kSortKeys[3][2] = {
    {{1, &BadPixelInfor::col, &BadPixelInfor::row}, {2, &BadPixelInfor::row, &BadPixelInfor::col}},
    {{1, &BadPixelInfor::row, &BadPixelInfor::col}, {4, &BadPixelInfor::size, &BadPixelInfor::row}},
    {{1, &BadPixelInfor::col, &BadPixelInfor::row}, {4, &BadPixelInfor::size, &BadPixelInfor::col}},
};

}  // namespace

void BadPixelRows::SortByColumn(int kind, int column, bool ascending) {
  if (kind < 0 || kind > 2 || count < 1) return;
  const SortKey* key = nullptr;
  for (const SortKey& k : kSortKeys[kind])
    if (k.column == column) key = &k;
  if (!key) return;  // every row compares equal: the order stays
  auto p = key->primary, s = key->secondary;
  std::sort(rows.begin(), rows.begin() + count, [=](const BadPixelInfor& a, const BadPixelInfor& b) {
    return ascending ? std::tie(a.*p, a.*s) < std::tie(b.*p, b.*s) : std::tie(a.*p, a.*s) > std::tie(b.*p, b.*s);
  });
}

std::string BadPixelRows::CellText(int kind, int index, int column) const {
  if (index < 0 || index >= count) return {};
  const BadPixelInfor& r = rows[index];
  char text[64] = {};
  auto number = [&](long v) { snprintf(text, sizeof text, "%ld", v); };
  if (column == 0) {
    number(index + 1);
  } else if (kind == kSinglePixels) {
    if (column == 1) number(r.col);
    if (column == 2) number(r.row);
    if (column == 3) {
      if (channels == 1)
        snprintf(text, sizeof text, "%d", r.values[0]);
      else if (channels == 3)
        snprintf(text, sizeof text, "%d,%d,%d", r.values[0], r.values[1], r.values[2]);
      else
        snprintf(text, sizeof text, "%d,%d,%d,%d", r.values[0], r.values[1], r.values[2], r.values[3]);
    }
  } else if (kind == kHorizontalClusters || kind == kVerticalClusters) {
    const bool h = kind == kHorizontalClusters;
    if (column == 1) number(h ? r.row : r.col);
    if (column == 2) number(h ? r.col : r.row);
    // The last pixel of the run, inclusive: start 10 with size 3 ends at 12.
    if (column == 3) number(static_cast<long>(h ? r.col : r.row) + r.size - 1);
    if (column == 4) number(r.size);
  }
  return text;
}

// ---------------------------------------------------------------------------
// Pixel tests.

bool InRange(int mode, int v, int lower, int upper) {
  // With limits 10 and 20, the value 10 fails modes 0 and 2 and passes modes 1 and 3.
  switch (mode) {
    case 0: return lower < v && v < upper;
    case 1: return lower <= v && v <= upper;
    case 2: return v > upper || v < lower;
    case 3: return v >= upper || v <= lower;
    default: return false;
  }
}

bool BadPixelCriteria::IsBad(const FrameView& f, int x, int y, uint16_t values[4]) const {
  if (f.channels == 1) {
    const int v = static_cast<int>(f.sample(x, y, 0));
    values[0] = static_cast<uint16_t>(v);
    values[1] = values[2] = values[3] = kNoValue;
    return InRange(mode, v, lower[0], upper[0]);
  }
  if (f.channels != 3 && f.channels != 4) return false;
  // Channel i of `enabled` (red, green, blue, fourth) is sample kSample[i].
  static constexpr int kSample[4] = {2, 1, 0, 3};
  // Bad when every ticked channel passes; with none ticked (or only the
  // fourth on a three-channel frame) no test fails, so the pixel is bad.
  bool bad = true;
  for (int i = 0; i < f.channels; ++i) {
    // The loop goes on after a failed test so that values is filled for every channel.
    const int v = static_cast<int>(f.sample(x, y, kSample[i]));
    values[i] = static_cast<uint16_t>(v);
    if (bad && enabled[i] && !InRange(mode, v, lower[i + 1], upper[i + 1])) bad = false;
  }
  if (f.channels == 3) values[3] = kNoValue;
  return bad;
}

// ---------------------------------------------------------------------------
// Runs.

namespace {

int CapacityOf(int64_t frames, int width, int height) {
  // Multiplied in 64 bits and clamped before narrowing; a negative width or height counts as 0 and
  // leaves no slots.
  const int64_t cells = frames * static_cast<int64_t>(std::max(0, width)) * std::max(0, height);
  return static_cast<int>(std::clamp<int64_t>(cells, 0, kMaxBadPixels));
}

// Runs of consecutive keys; each run is stored under its first key with its
// length once the length reaches `least` (the tree keeps the longest).
void CollectRuns(const BadPixelTree& source, BadPixelTree& clusters, int least, BadPixelTree* single) {
  static const uint16_t kNone[4] = {kNoValue, kNoValue, kNoValue, kNoValue};
  int64_t first = 0, previous = 0, length = 0;
  for (const BadPixelTreeNode* n = source.First(); n && !source.IsEnd(n); n = source.Next(n)) {
    if (length > 0 && n->key == previous + 1) {
      ++length;
    } else {
      first = n->key;
      length = 1;
    }
    previous = n->key;
    // Inserting at every step needs no end-of-run handling. Keys 5, 6, 7, 9 with least 2 store key
    // 5 with length 2, then raise it to 3; 9 alone is not stored. A longer run from the same start
    // in a later frame raises it further.
    if (length >= least) clusters.Insert(first, length, kNone);
    if (single) single->Insert(n->key, 1, n->values);
  }
}

}  // namespace

BadPixelRun::BadPixelRun(const BadPixelCriteria& criteria, const PixelRect& scan, int horzMin, int vertMin,
                         int64_t frames, int width, int height)
    : criteria_(criteria), scan_(scan), horzMin_(horzMin), vertMin_(vertMin), cap_(CapacityOf(frames, width, height)) {
  for (BadPixelTree* t : {&single_, &horizontal_, &vertical_})
    if (!t->Init(cap_)) memoryShort_ = true;
}

void BadPixelRun::AddFrame(const FrameView& f, const std::atomic<bool>* running) {
  if (!f.present()) return;
  // Fresh trees for each frame keep pixels that were bad in different frames from joining into one
  // run.
  BadPixelTree rows(cap_), columns(cap_);
  if (!rows.valid() || !columns.valid()) memoryShort_ = true;
  const PixelRect r{std::max(0, scan_.left), std::max(0, scan_.top), std::min(f.width, scan_.right),
                    std::min(f.height, scan_.bottom)};
  uint16_t values[4];
  for (int y = r.top; y < r.bottom; ++y) {
    // Stopping takes effect between rows; the rows already scanned are still collected below.
    if (running && !running->load(std::memory_order_relaxed)) break;
    for (int x = r.left; x < r.right; ++x) {
      if (!criteria_.IsBad(f, x, y, values)) continue;
      rows.Insert(RowKey(x, y), 1, values);
      columns.Insert(ColumnKey(x, y), 1, values);
    }
  }
  // Both trees hold the same pixels, so only this call fills single_, whose keys Transfer reads as
  // row-first.
  CollectRuns(rows, horizontal_, horzMin_, &single_);
  CollectRuns(columns, vertical_, vertMin_, nullptr);
}

bool BadPixelRun::Transfer(BadPixelRows tables[3]) {
  const BadPixelTree* trees[3] = {&single_, &horizontal_, &vertical_};
  bool full = false;
  for (int t = 0; t < 3; ++t) {
    BadPixelRows& table = tables[t];
    if (!table.Reset(cap_)) memoryShort_ = true;
    for (int i = 1; i <= trees[t]->count(); ++i) {
      const BadPixelTreeNode& n = trees[t]->node(i);
      // Key 196618 is 3 * 65536 + 10: row 3, column 10, or for vertical clusters column 3, row 10.
      const int32_t hi = static_cast<int32_t>(n.key / 65536), lo = static_cast<int32_t>(n.key % 65536);
      BadPixelInfor row;
      row.col = t == kVerticalClusters ? hi : lo;
      row.row = t == kVerticalClusters ? lo : hi;
      row.size = static_cast<int32_t>(n.count);
      std::copy(n.values, n.values + 4, row.values);
      table.AddRecord(row);
    }
    // AddRecord merges only near the limit, so this call is what orders the smaller tables.
    table.SortAndMerge();
    if (table.count >= kMaxBadPixels) full = true;
  }
  return full;
}

bool RoiSearchLimits::IsBad(const FrameView& f, int x, int y) const {
  // Limits are inclusive and one sample outside them is enough, unlike BadPixelCriteria, where
  // every ticked channel must pass. Samples 0, 1, 2 use limits 3, 2, 1 because blue comes first.
  auto outside = [&](int sample, int band) {
    const int v = static_cast<int>(f.sample(x, y, sample));
    return v < lower[band] || v > upper[band];
  };
  switch (f.channels) {
    case 1: return outside(0, 0);
    case 3: return outside(0, 3) || outside(1, 2) || outside(2, 1);
    case 4: return outside(0, 3) || outside(1, 2) || outside(2, 1) || outside(3, 4);
    default: return false;
  }
}

PixelRect RoiSearchArea(int area, int x, int y, int width, int height, int frameWidth, int frameHeight) {
  // The four quarters are equal in size, so an odd frame leaves its last column or row out: width
  // 641 gives 0 to 320 and 320 to 640, right edge exclusive.
  const int hw = frameWidth / 2, hh = frameHeight / 2;
  switch (area) {
    case 1: return {0, 0, hw, hh};
    case 2: return {hw, 0, 2 * hw, hh};
    case 3: return {0, hh, hw, 2 * hh};
    case 4: return {hw, hh, 2 * hw, 2 * hh};
    default: return {x, y, x + width, y + height};
  }
}

bool WritePointsCsv(const std::string& path, const std::vector<std::pair<int, int>>& points) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fputs("comment line,\r\ninput,output\r\n", f) >= 0;
  for (const auto& [x, y] : points) ok = ok && fprintf(f, "%d,%d\r\n", x, y) > 0;
  // The file ends with one zero byte, as the workbench has always written it.
  ok = ok && fputc(0, f) == 0;
  // fclose stands first so that the file is closed even after a failed write, and an error while
  // flushing also counts as failure.
  return (fclose(f) == 0) && ok;
}

}  // namespace analysis

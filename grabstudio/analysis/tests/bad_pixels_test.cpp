// The bad-pixel tree, tests, runs over 1 and 10 frames, the table rows and
// the CSV export (read back by Python's csv module).
#include "bad_pixels.h"
#include "frame_queue.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

#include "reference.h"

using namespace analysis;

namespace {

const uint16_t kValues[4] = {1, 2, 3, 4};

std::vector<int64_t> InOrder(const BadPixelTree& t) {
  std::vector<int64_t> keys;
  for (const BadPixelTreeNode* n = t.First(); n && !t.IsEnd(n); n = t.Next(n)) keys.push_back(n->key);
  return keys;
}

TEST(BadPixelTreeTest, KeepsLargerCountsAndDropsBeyondCapacity) {
  BadPixelTree t(10);
  const uint16_t other[4] = {9, 9, 9, 9};
  t.Insert(5, 1, kValues);
  t.Insert(3, 1, kValues);
  t.Insert(5, 4, other);
  t.Insert(5, 2, other);  // smaller: no change
  EXPECT_EQ(t.count(), 2);
  EXPECT_EQ(t.node(1).key, 5);
  EXPECT_EQ(t.node(1).count, 4);
  EXPECT_EQ(t.node(1).values[0], 1);  // first values stay

  BadPixelTree small(2);
  for (int64_t k : {1, 2, 3}) small.Insert(k, 1, kValues);
  small.Insert(2, 9, kValues);
  EXPECT_EQ(InOrder(small), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(small.node(2).count, 9);

  BadPixelTree none(0);
  EXPECT_TRUE(none.valid());
  none.Insert(1, 1, kValues);
  EXPECT_EQ(none.count(), 0);

  BadPixelTree unused;  // never initialised: inserts do nothing
  unused.Insert(1, 1, kValues);
  EXPECT_EQ(unused.count(), 0);
}

TEST(BadPixelTreeTest, StaysBalancedAndOrdered) {
  BadPixelTree ascending(1000);
  for (int64_t k = 1; k <= 1000; ++k) ascending.Insert(k, 1, kValues);
  EXPECT_TRUE(ascending.CheckInvariants());
  std::vector<int64_t> want(1000);
  for (int i = 0; i < 1000; ++i) want[i] = i + 1;
  EXPECT_EQ(InOrder(ascending), want);
  for (int i = 1; i <= 1000; ++i) EXPECT_EQ(ascending.node(i).key, i);

  std::mt19937_64 rng(3);
  BadPixelTree random(5000);
  std::set<int64_t> keys;
  for (int i = 0; i < 6000; ++i) {
    const int64_t k = static_cast<int64_t>(rng() % 4000) - 2000;  // negative keys too
    random.Insert(k, 1, kValues);
    keys.insert(k);
    if (i % 500 == 0) {
      ASSERT_TRUE(random.CheckInvariants()) << i;
    }
  }
  EXPECT_TRUE(random.CheckInvariants());
  EXPECT_EQ(InOrder(random), std::vector<int64_t>(keys.begin(), keys.end()));
}

TEST(BadPixelTest, RangeModes) {
  const struct {
    int v;
    bool modes[4];
  } cases[] = {{9, {false, false, true, true}},  {10, {false, true, false, true}}, {11, {true, true, false, false}},
               {19, {true, true, false, false}}, {20, {false, true, false, true}}, {21, {false, false, true, true}}};
  for (const auto& c : cases)
    for (int m = 0; m < 4; ++m) EXPECT_EQ(InRange(m, c.v, 10, 20), c.modes[m]) << "v " << c.v << " mode " << m;
  EXPECT_FALSE(InRange(4, 5, 10, 20));
}

// A gray or colour frame of value `fill` with bad values planted.
struct Planted {
  int w, h, c;
  std::vector<uint8_t> bytes;
  Planted(int w_, int h_, int c_, uint8_t fill) : w(w_), h(h_), c(c_), bytes(static_cast<size_t>(w_) * h_ * c_, fill) {}
  void Set(int x, int y, uint8_t v) {
    for (int i = 0; i < c; ++i) bytes[(static_cast<size_t>(y) * w + x) * c + i] = v;
  }
  FrameView view() const { return PackedView(bytes.data(), w, h, c, 8); }
};

BadPixelCriteria OutOf(int lower, int upper) {
  BadPixelCriteria k;
  k.mode = 2;
  for (int i = 0; i < 5; ++i) {
    k.lower[i] = lower;
    k.upper[i] = upper;
  }
  return k;
}

TEST(BadPixelTest, PixelTestByChannels) {
  Planted f(4, 1, 3, 100);
  f.bytes[0] = 250;  // blue of pixel 0
  BadPixelCriteria k = OutOf(0, 200);
  uint16_t v[4];
  EXPECT_FALSE(k.IsBad(f.view(), 0, 0, v));  // red and green pass
  k.enabled[0] = k.enabled[1] = false;       // blue alone
  EXPECT_TRUE(k.IsBad(f.view(), 0, 0, v));
  EXPECT_EQ(v[0], 100);  // red, green, blue, none
  EXPECT_EQ(v[2], 250);
  EXPECT_EQ(v[3], kNoValue);
  // Nothing ticked, or only the fourth channel of a three-channel frame:
  // every pixel of the region is bad, with its values recorded.
  k.enabled[2] = false;
  EXPECT_TRUE(k.IsBad(f.view(), 1, 0, v));
  EXPECT_EQ(v[2], 100);
  k.enabled[3] = true;
  EXPECT_TRUE(k.IsBad(f.view(), 1, 0, v));
  EXPECT_EQ(v[3], kNoValue);
  // Gray frames ignore the boxes.
  Planted g(2, 1, 1, 220);
  EXPECT_TRUE(k.IsBad(g.view(), 0, 0, v));
  EXPECT_EQ(v[1], kNoValue);
}

// A three-channel frame with only the fourth box ticked: every pixel of the
// region is bad.
TEST(BadPixelTest, NoTestedChannelMakesTheWholeRegionBad) {
  Planted f(6, 4, 3, 100);
  BadPixelCriteria k = OutOf(0, 200);
  for (bool& e : k.enabled) e = false;
  k.enabled[3] = true;
  BadPixelRun run(k, {1, 1, 5, 3}, 2, 2, 1, 6, 4);
  run.AddFrame(f.view());
  BadPixelRows t[3];
  run.Transfer(t);
  EXPECT_EQ(t[0].count, 4 * 2);
  EXPECT_EQ(t[1].count, 2);  // one run of 4 per row, from x = 1
  EXPECT_EQ(t[2].count, 4);  // one run of 2 per column, from y = 1
}

// A run of a 1-megapixel frame, every pixel bad, in a process whose address
// space cannot hold all its trees and tables: the run ends and says so.
[[noreturn]] void RunShortOfMemory() {
  Planted f(1000, 1000, 1, 250);
  long pages = 0;
  if (FILE* statm = fopen("/proc/self/statm", "r")) {
    if (fscanf(statm, "%ld", &pages) != 1) pages = 0;
    fclose(statm);
  }
  // Room for a tree and two tables of the run's 1,000,000 entries.
  const rlim_t room = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (100u << 20);
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = room;
  if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
  BadPixelRun run(OutOf(0, 200), {0, 0, 1000, 1000}, 2, 2, 1, 1000, 1000);
  run.AddFrame(f.view());
  BadPixelRows t[3];
  run.Transfer(t);
  _exit(run.memoryShort() ? 0 : 2);
}

TEST(BadPixelTest, ARunShortOfMemoryEndsAndSaysSo) {
  EXPECT_EXIT(RunShortOfMemory(), ::testing::ExitedWithCode(0), "");
}

TEST(BadPixelTest, PlantedPixelsAndClustersInOneFrame) {
  Planted f(16, 12, 1, 100);
  for (int x = 3; x <= 5; ++x) f.Set(x, 2, 250);  // a horizontal run of 3
  for (int y = 6; y <= 9; ++y) f.Set(10, y, 5);   // a vertical run of 4
  f.Set(15, 0, 250);                              // end of a row ...
  f.Set(0, 1, 250);                               // ... and start of the next: no cluster
  BadPixelRun run(OutOf(10, 200), {0, 0, 16, 12}, 2, 2, 1, 16, 12);
  run.AddFrame(f.view());
  BadPixelRows t[3];
  for (auto& table : t) table.channels = 1;
  EXPECT_FALSE(run.Transfer(t));
  ASSERT_EQ(t[0].count, 9);
  EXPECT_EQ(t[0].rows[0].col, 0);  // ascending (col, row)
  EXPECT_EQ(t[0].rows[0].row, 1);
  EXPECT_EQ(t[0].CellText(kSinglePixels, 0, 3), "250");
  ASSERT_EQ(t[1].count, 1);
  EXPECT_EQ(std::tie(t[1].rows[0].col, t[1].rows[0].row, t[1].rows[0].size), std::make_tuple(3, 2, 3));
  EXPECT_EQ(t[1].CellText(kHorizontalClusters, 0, 3), "5");  // Col(End)
  ASSERT_EQ(t[2].count, 1);
  EXPECT_EQ(std::tie(t[2].rows[0].col, t[2].rows[0].row, t[2].rows[0].size), std::make_tuple(10, 6, 4));
  EXPECT_EQ(t[2].CellText(kVerticalClusters, 0, 3), "9");  // Row(End)

  // A region with left not below right examines nothing.
  BadPixelRun none(OutOf(10, 200), {8, 0, 8, 12}, 2, 2, 1, 16, 12);
  none.AddFrame(f.view());
  EXPECT_FALSE(none.Transfer(t));
  EXPECT_EQ(t[0].count + t[1].count + t[2].count, 0);
}

TEST(BadPixelTest, TenFramesAccumulateAndKeepFirstValues) {
  StatisticsFrameQueue queue;
  queue.Arm(10);
  std::vector<Planted> frames;
  for (int i = 0; i < 10; ++i) {
    Planted f(20, 10, 3, 100);
    f.Set(i, 4, static_cast<uint8_t>(210 + i));                  // one wandering pixel per frame
    if (i == 0 || i == 2) f.Set(19, 9, static_cast<uint8_t>(230 + i));  // bad in frames 1 and 3
    for (int x = 0; x < 2 + (i % 3); ++x) f.Set(x, 7, 240);           // a run from (0, 7), 2 to 4 long
    frames.push_back(f);
    EXPECT_TRUE(queue.Offer(f.view()));
  }
  EXPECT_FALSE(queue.Offer(frames[0].view()));  // ten are waiting
  BadPixelRun run(OutOf(0, 200), {0, 0, 20, 10}, 2, 2, 10, 20, 10);
  QueuedFrame q;
  int taken = 0;
  while (queue.active() && queue.Take(q, 10)) {
    run.AddFrame(q.view());
    ++taken;
  }
  EXPECT_EQ(taken, 10);
  BadPixelRows t[3];
  for (auto& table : t) table.channels = 3;
  run.Transfer(t);
  // Pixels (0..9, 4), (19, 9) once, and (0..3, 7).
  EXPECT_EQ(t[0].count, 10 + 1 + 4);
  auto it = std::find_if(t[0].rows.begin(), t[0].rows.begin() + t[0].count,
                         [](const BadPixelInfor& r) { return r.col == 19 && r.row == 9; });
  ASSERT_NE(it, t[0].rows.begin() + t[0].count);
  EXPECT_EQ(it->values[0], 230);  // the values of the first frame it was bad in
  // Horizontal: the longest run from (0, 7) is 4; (1, 7) ... start no run of 2
  // of their own; row 4 pixels stand alone.
  ASSERT_GE(t[1].count, 1);
  EXPECT_EQ(std::tie(t[1].rows[0].col, t[1].rows[0].row, t[1].rows[0].size), std::make_tuple(0, 7, 4));
  EXPECT_EQ(t[1].count, 1);
  EXPECT_EQ(t[2].count, 0);
  EXPECT_EQ(t[0].CellText(kSinglePixels, 0, 3), "210,210,210");  // (0, 4) of frame 1
}

TEST(BadPixelTest, QueueStopsTheTaker) {
  StatisticsFrameQueue queue;
  QueuedFrame q;
  EXPECT_FALSE(queue.Take(q, 1));  // nothing armed
  queue.Arm(2);
  Planted f(2, 2, 1, 0);
  EXPECT_TRUE(queue.Offer(f.view()));
  queue.Stop();  // the grab stops
  EXPECT_FALSE(queue.active());
  EXPECT_FALSE(queue.Take(q, 1));
  EXPECT_FALSE(queue.Offer(f.view()));
}

// The row that brings the count to one below the limit merges the table
// (true); each pixel found twice then takes one row. At the limit a row is dropped.
TEST(BadPixelTest, AddRecordMergesNearTheLimit) {
  BadPixelRows t;
  ASSERT_TRUE(t.Reset(kMaxBadPixels));
  int merged = -1;
  for (int i = 0; i < kMaxBadPixels - 1 && merged < 0; ++i)
    if (t.AddRecord({i / 2, 0, 1, {0}})) merged = i;
  EXPECT_EQ(merged, kMaxBadPixels - 2);
  EXPECT_EQ(t.count, kMaxBadPixels / 2);
  t.count = kMaxBadPixels;
  EXPECT_FALSE(t.AddRecord({1, 1, 1, {0}}));
  EXPECT_EQ(t.count, kMaxBadPixels);
}

TEST(BadPixelTest, RowsMergeAndSortWithStrictOrders) {
  BadPixelRows t;
  t.Reset(8);
  const BadPixelInfor rows[] = {{4, 1, 3, {7}}, {2, 9, 1, {0}}, {4, 1, 5, {8}}, {2, 3, 2, {0}}, {6, 3, 2, {0}}};
  for (const auto& r : rows) EXPECT_FALSE(t.AddRecord(r)) << "stored, no merge yet";
  t.SortAndMerge();
  ASSERT_EQ(t.count, 4);
  EXPECT_EQ(t.rows[2].col, 4);
  EXPECT_EQ(t.rows[2].size, 5);       // the largest size
  EXPECT_EQ(t.rows[2].values[0], 7);  // the values of the first row

  // "Size" of the horizontal table: descending by size, equal sizes by row descending.
  t.SortByColumn(kHorizontalClusters, 4, false);
  EXPECT_EQ(t.rows[0].size, 5);
  EXPECT_EQ(std::tie(t.rows[1].size, t.rows[1].row), std::make_tuple(2, 3));
  EXPECT_EQ(std::tie(t.rows[2].size, t.rows[2].row), std::make_tuple(2, 3));
  t.SortByColumn(kHorizontalClusters, 4, true);
  EXPECT_EQ(t.rows[0].size, 1);
  EXPECT_EQ(t.rows[3].size, 5);
  // A column without a key leaves the order.
  const std::vector<BadPixelInfor> before(t.rows.begin(), t.rows.begin() + t.count);
  t.SortByColumn(kHorizontalClusters, 3, true);
  for (int i = 0; i < t.count; ++i) EXPECT_EQ(t.rows[i].col, before[i].col);

  // Many equal keys: a strict order sorts them without reading outside the rows.
  BadPixelRows same;
  same.Reset(5000);
  for (int i = 0; i < 5000; ++i) same.AddRecord({1, 1, 1, {0}});
  same.SortByColumn(kSinglePixels, 1, false);
  same.SortAndMerge();
  EXPECT_EQ(same.count, 1);

  BadPixelRows full;
  full.Reset(1);
  EXPECT_FALSE(full.AddRecord({0, 0, 1, {0}}));  // stored, far from the merge
  EXPECT_EQ(full.count, 1);
  EXPECT_FALSE(full.AddRecord({1, 0, 1, {0}}));  // no slot left: dropped
  EXPECT_EQ(full.count, 1);
}

TEST(BadPixelTest, CsvIsReadByPythonCsv) {
  const std::string path = reference::Folder() + "/points.csv";
  ASSERT_TRUE(WritePointsCsv(path, {{3, 2}, {10, 6}, {0, 65535}}));
  auto lines = reference::Run("csv " + path);
  std::vector<std::string> rows;
  for (auto [it, end] = lines.equal_range("row"); it != end; ++it) rows.push_back(it->second);
  // The closing zero byte reads as a last row of its own.
  EXPECT_EQ(rows, (std::vector<std::string>{"comment line|", "input|output", "3|2", "10|6", "0|65535",
                                            std::string(1, '\0')}));
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(bytes.size() - 10), std::string("0,65535\r\n") + '\0');
  EXPECT_FALSE(WritePointsCsv("/nonexistent/folder/points.csv", {}));
}

TEST(BadPixelTest, RoiSearchBandsAndAreas) {
  Planted g(1, 1, 1, 0);
  RoiSearchLimits limits;
  limits.lower[0] = 10;
  limits.upper[0] = 20;
  for (auto [v, bad] : {std::pair{9, true}, {10, false}, {20, false}, {21, true}}) {
    g.bytes[0] = static_cast<uint8_t>(v);
    EXPECT_EQ(limits.IsBad(g.view(), 0, 0), bad) << v;
  }
  const struct {
    int area;
    PixelRect want;
  } areas[] = {{1, {0, 0, 500, 300}}, {2, {500, 0, 1000, 300}}, {3, {0, 300, 500, 600}},
               {4, {500, 300, 1000, 600}}, {0, {5, 6, 12, 14}}};
  for (const auto& a : areas) {
    const PixelRect r = RoiSearchArea(a.area, 5, 6, 7, 8, 1001, 600);
    EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom),
              std::tie(a.want.left, a.want.top, a.want.right, a.want.bottom))
        << a.area;
  }
}

}  // namespace

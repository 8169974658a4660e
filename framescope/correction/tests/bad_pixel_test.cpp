// The bounded bad-pixel map (order, insertion numbers, duplicate and full
// rules) and the detection over generated frames with planted defects.
#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "BadPixelDetection.h"
#include "ImageBuffer.h"

namespace {

// Walks first() and next() until null, which gives key order. nodeAt() goes by insertion number
// instead, so the tests compare the two.
std::vector<int64_t> KeysInOrder(const BadPixelMap& map) {
  std::vector<int64_t> keys;
  for (const BadPixelNode* n = map.first(); n; n = map.next(n)) keys.push_back(n->key);
  return keys;
}

TEST(BadPixelMap, KeyOrderInsertionOrderAndFirstValues) {
  BadPixelMap map;
  ASSERT_TRUE(map.init(10));
  map.insert(5, 1, 50, 0, 0, 0);
  map.insert(3, 1, 30, 0, 0, 0);
  map.insert(9, 1, 90, 0, 0, 0);
  // Key 3 comes again with a larger count: the count rises to 4, but the value stays 30 and no new
  // insertion number is used.
  map.insert(3, 4, 31, 0, 0, 0);
  EXPECT_EQ(map.count(), 3);
  EXPECT_EQ(KeysInOrder(map), (std::vector<int64_t>{3, 5, 9}));
  EXPECT_EQ(map.nodeAt(0).key, 5);
  EXPECT_EQ(map.nodeAt(1).key, 3);
  EXPECT_EQ(map.nodeAt(1).count, 4);
  EXPECT_EQ(map.nodeAt(1).value0, 30);
  EXPECT_EQ(map.nodeAt(2).key, 9);
}

// The negative pair shows that the comparison is signed: -1 is kept over -7.
TEST(BadPixelMap, DuplicateKeepsTheLargerCount) {
  struct Case {
    int64_t first, second, kept;
  } cases[] = {{3, 2, 3}, {2, 5, 5}, {4, 4, 4}, {-1, -7, -1}};
  for (const Case& c : cases) {
    BadPixelMap map;
    ASSERT_TRUE(map.init(4));
    map.insert(42, c.first, 1, 2, 3, 4);
    // The second insert offers 9 for every value, and none of them may replace the first ones.
    map.insert(42, c.second, 9, 9, 9, 9);
    EXPECT_EQ(map.count(), 1);
    EXPECT_EQ(map.nodeAt(0).count, c.kept) << c.first << " then " << c.second;
    EXPECT_EQ(map.nodeAt(0).value3, 4);
  }
}

TEST(BadPixelMap, FullMapDropsNewKeysButRaisesCounts) {
  BadPixelMap map;
  ASSERT_TRUE(map.init(2));
  map.insert(1, 1, 0, 0, 0, 0);
  map.insert(2, 1, 0, 0, 0, 0);
  // Key 0 would sort before both stored keys, yet a full map drops it rather than push one out.
  // Key 2 is already there, so its count still rises to 6.
  map.insert(0, 1, 0, 0, 0, 0);
  map.insert(2, 6, 0, 0, 0, 0);
  EXPECT_EQ(map.count(), 2);
  EXPECT_EQ(KeysInOrder(map), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(map.nodeAt(1).count, 6);

  // A capacity of zero is a valid set-up that holds nothing.
  BadPixelMap empty;
  ASSERT_TRUE(empty.init(0));
  empty.insert(7, 1, 0, 0, 0, 0);
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(empty.first(), nullptr);

  BadPixelMap invalid;  // never set up: inserts are ignored
  invalid.insert(7, 1, 0, 0, 0, 0);
  EXPECT_EQ(invalid.count(), 0);
  EXPECT_EQ(invalid.first(), nullptr);
}

// Sorted and reversed input are the hard cases for a search tree, and the fixed seed makes the
// shuffled one the same on each run. The capacity equals the number of keys, so the last insert
// must still fit.
TEST(BadPixelMap, AnyInsertionOrderIteratesAscending) {
  std::vector<int64_t> keys(5000);
  std::iota(keys.begin(), keys.end(), -2500);  // negative keys sort first
  std::vector<int64_t> ascending = keys, descending = keys, shuffled = keys;
  std::reverse(descending.begin(), descending.end());
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  for (const auto* order : {&ascending, &descending, &shuffled}) {
    BadPixelMap map;
    ASSERT_TRUE(map.init(static_cast<uint32_t>(keys.size())));
    for (int64_t k : *order) map.insert(k, 1, 0, 0, 0, 0);
    EXPECT_EQ(KeysInOrder(map), keys);
    // Samples indexes 0, 997, 1994 and so on up to 4985 to check that insertion numbers survive
    // whatever the tree does to keep its order.
    for (int32_t i = 0; i < map.count(); i += 997)
      EXPECT_EQ(map.nodeAt(i).key, (*order)[static_cast<size_t>(i)]);
  }
  BadPixelMap one;
  ASSERT_TRUE(one.init(1));
  one.insert(12, 1, 0, 0, 0, 0);
  EXPECT_EQ(KeysInOrder(one), (std::vector<int64_t>{12}));
}

// A frame of one value with planted samples.
struct Frame {
  ImageBuffer image;
  Frame(int width, int height, int channels, int bits, int value) {
    image.create(width, height, bits, channels);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < channels; ++k) set(x, y, k, value);
  }
  // The offset is y rows of step bytes plus x * channels + k samples. In a 16-bit image of four
  // channels, column 3 and channel 3 lie (3 * 4 + 3) * 2 = 30 bytes into the row.
  void set(int x, int y, int k, int value) {
    const size_t at = static_cast<size_t>(y) * image.step +
                      static_cast<size_t>(x * image.channels + k) * (image.depth / 8);
    if (image.depth == 8) {
      image.data[at] = static_cast<uint8_t>(value);
    } else {
      // Low byte first: 900 is stored as 132 and 3, since 3 * 256 + 132 = 900.
      image.data[at] = static_cast<uint8_t>(value);
      image.data[at + 1] = static_cast<uint8_t>(value >> 8);
    }
  }
};

// The rectangle holds inclusive corners, hence the minus 1; bounds, channel enables and cluster
// minimums stay at their defaults unless a test sets them.
BadPixelRequest WholeFrame(const Frame& f, int frames = 1) {
  BadPixelRequest r;
  r.width = f.image.width;
  r.height = f.image.height;
  r.frameCount = frames;
  r.detectionRect = {0, 0, f.image.width - 1, f.image.height - 1};
  return r;
}

// All frames go through one detector, so its lists gather the findings of the whole run. The flag
// stays true, so nothing stops early.
BadPixelLists Detect(const BadPixelRequest& request, const std::vector<const Frame*>& frames) {
  const std::atomic<bool> running{true};
  BadPixelDetector detector(request);
  for (const Frame* f : frames) detector.examine(f->image, running);
  return detector.lists();
}

// The two planted samples sit exactly on the bounds 0 and 255, so the modes that include the
// bounds and those that do not give different counts out of 32 pixels.
TEST(BadPixelDetection, RangeModesOnAnEightBitFrame) {
  Frame f(8, 4, 1, 8, 100);
  f.set(1, 1, 0, 0);
  f.set(6, 2, 0, 255);
  struct Case {
    int mode, lower, upper;
    size_t found;
  } cases[] = {
      {2, 0, 255, 0},   // out of range: nothing below 0 or above 255
      {3, 0, 255, 2},   // out of range with the bounds: the 0 and the 255
      {1, 0, 255, 32},  // in range with the bounds: every pixel
      {0, 0, 255, 30},  // in range: all but the two at the bounds
      {7, 0, 255, 0},   // no such mode
  };
  for (const Case& c : cases) {
    BadPixelRequest r = WholeFrame(f);
    r.bounds.rangeMode = c.mode;
    r.bounds.grayLower = c.lower;
    r.bounds.grayUpper = c.upper;
    EXPECT_EQ(Detect(r, {&f}).singles.size(), c.found) << "mode " << c.mode;
  }
  // Only the mode is set here, so the default gray bounds are checked as well.
  BadPixelRequest r = WholeFrame(f);
  r.bounds.rangeMode = 3;
  const BadPixelLists lists = Detect(r, {&f});
  ASSERT_EQ(lists.singles.size(), 2u);
  EXPECT_EQ(lists.singles[0].column, 1);
  EXPECT_EQ(lists.singles[0].row, 1);
  EXPECT_EQ(lists.singles[0].value0, 0);
  // Samples that a one-channel image does not have read as 65535.
  EXPECT_EQ(lists.singles[0].value1, 65535);
  EXPECT_EQ(lists.singles[1].column, 6);
  EXPECT_EQ(lists.singles[1].value0, 255);
}

// Corners are inclusive, so {2, 3, 4, 3} covers 4 - 2 + 1 = 3 pixels of one row. Reversed corners
// mean an empty area and are not swapped, while an oversized rectangle shrinks to 16 * 16 = 256.
TEST(BadPixelDetection, RectangleLimitsTheSearch) {
  Frame f(16, 16, 1, 8, 255);
  BadPixelRequest r = WholeFrame(f);
  r.bounds.rangeMode = 1;  // every pixel of the rectangle is bad
  struct Case {
    BadPixelRect rect;
    size_t found;
  } cases[] = {
      {{5, 0, 4, 15}, 0},  // x1 > x2
      {{0, 5, 15, 4}, 0},  // y1 > y2
      {{2, 3, 4, 3}, 3},
      {{-4, -4, 40, 40}, 256},  // cut to the frame, nothing read outside it
  };
  for (const Case& c : cases) {
    r.detectionRect = c.rect;
    EXPECT_EQ(Detect(r, {&f}).singles.size(), c.found);
  }
}

// Row 2 has a run at columns 3 to 5 and a lone pixel at 9; column 7 has a run from row 10 to 14.
// The singles count all 4 + 5 = 9 pixels, so being part of a cluster does not remove a pixel from
// them.
TEST(BadPixelDetection, HorizontalAndVerticalClusters) {
  Frame f(32, 20, 1, 16, 1000);
  for (int x : {3, 4, 5, 9}) f.set(x, 2, 0, 4095);
  for (int y = 10; y <= 14; ++y) f.set(7, y, 0, 4095);
  BadPixelRequest r = WholeFrame(f);
  r.bounds = {3, 0, 4000};  // out of range with the bounds
  BadPixelLists lists = Detect(r, {&f});
  EXPECT_EQ(lists.singles.size(), 9u);
  ASSERT_EQ(lists.horizontal.size(), 1u);
  EXPECT_EQ(lists.horizontal[0].column, 3);
  EXPECT_EQ(lists.horizontal[0].row, 2);
  EXPECT_EQ(lists.horizontal[0].size, 3);
  // A cluster stands for several pixels and carries no sample value.
  EXPECT_EQ(lists.horizontal[0].value0, 65535);
  ASSERT_EQ(lists.vertical.size(), 1u);
  EXPECT_EQ(lists.vertical[0].column, 7);
  EXPECT_EQ(lists.vertical[0].row, 10);
  EXPECT_EQ(lists.vertical[0].size, 5);

  r.horizontalMinimum = 1;
  lists = Detect(r, {&f});
  // Runs of one: (3,2) grows to 3, then 9 on row 2 and the five pixels of column 7.
  ASSERT_EQ(lists.horizontal.size(), 7u);
  EXPECT_EQ(lists.horizontal[0].size, 3);
  EXPECT_EQ(lists.horizontal[1].column, 9);
  EXPECT_EQ(lists.horizontal[1].size, 1);
}

// Both frames have a run that starts at column 2 of row 1, with lengths 3 and 5. The start is the
// key, so they merge into one entry with the larger length.
TEST(BadPixelDetection, FramesMergeByRunStartAndFirstValues) {
  Frame first(16, 4, 1, 8, 10), second(16, 4, 1, 8, 10);
  for (int x = 2; x < 5; ++x) first.set(x, 1, 0, 200);
  for (int x = 2; x < 7; ++x) second.set(x, 1, 0, 201);
  second.set(0, 3, 0, 250);
  BadPixelRequest r = WholeFrame(first, 2);
  r.bounds = {2, 0, 100};
  const BadPixelLists lists = Detect(r, {&first, &second});
  ASSERT_EQ(lists.horizontal.size(), 1u);
  EXPECT_EQ(lists.horizontal[0].size, 5);
  // Three pixels come from the first frame; the second adds columns 5 and 6 of row 1 and the one
  // at (0, 3).
  ASSERT_EQ(lists.singles.size(), 6u);
  EXPECT_EQ(lists.singles[0].value0, 200);  // the first frame's value
  EXPECT_EQ(lists.singles[3].column, 5);    // later frames' pixels follow
  EXPECT_EQ(lists.singles[5].row, 3);
}

// Samples lie in memory as blue, green, red, so index 2 is red and index 0 is blue. A pixel counts
// only if every enabled channel is out of range.
TEST(BadPixelDetection, ColourChannelsMustAllBeBad) {
  Frame f(4, 2, 3, 8, 10);
  f.set(1, 0, 2, 200);  // red only
  f.set(2, 0, 2, 200);  // red and blue
  f.set(2, 0, 0, 200);
  BadPixelRequest r = WholeFrame(f);
  r.bounds.rangeMode = 2;
  r.bounds.redLower = r.bounds.blueLower = r.bounds.greenLower = 0;
  r.bounds.redUpper = r.bounds.blueUpper = r.bounds.greenUpper = 100;
  struct Case {
    int r, g, b, c;
    size_t found;
  } cases[] = {
      {1, 0, 0, 0, 2}, {1, 0, 1, 0, 1}, {1, 1, 1, 0, 0},
      {0, 0, 0, 0, 8}, {0, 0, 0, 1, 8},  // fourth enable: no part
  };
  // With no channel enabled nothing can clear a pixel, so all 4 * 2 = 8 are found. Enabling green
  // as well gives none, because green is 10 everywhere.
  for (const Case& c : cases) {
    r.useR = c.r, r.useG = c.g, r.useB = c.b, r.useC = c.c;
    EXPECT_EQ(Detect(r, {&f}).singles.size(), c.found) << c.r << c.g << c.b << c.c;
  }
  r.useR = 1, r.useG = 0, r.useB = 1;
  const BadPixelLists lists = Detect(r, {&f});
  ASSERT_EQ(lists.singles.size(), 1u);
  // The list gives the values as red, green, blue, the reverse of memory order, and includes green
  // although it was not enabled.
  EXPECT_EQ(lists.singles[0].value0, 200);  // red first
  EXPECT_EQ(lists.singles[0].value1, 10);
  EXPECT_EQ(lists.singles[0].value2, 200);
  EXPECT_EQ(lists.singles[0].value3, 65535);

  Frame four(4, 2, 4, 16, 10);
  four.set(3, 1, 3, 900);
  BadPixelRequest r4 = WholeFrame(four);
  // After the mode come five pairs of lower and upper bound. Only the fourth channel is enabled,
  // and its 900 is above 100.
  r4.bounds = {2, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100};
  r4.useR = r4.useG = r4.useB = 0;
  r4.useC = 1;
  const BadPixelLists l4 = Detect(r4, {&four});
  ASSERT_EQ(l4.singles.size(), 1u);
  EXPECT_EQ(l4.singles[0].value3, 900);
}

// 400 * 250 pixels reach the ceiling exactly, and that already sets the flag although none was
// dropped.
TEST(BadPixelDetection, OverflowFlagAtTheCeiling) {
  Frame f(400, 250, 1, 8, 0);  // exactly 100000 pixels
  BadPixelRequest r = WholeFrame(f);
  r.bounds = {1, 0, 255};
  BadPixelLists lists = Detect(r, {&f});
  EXPECT_EQ(lists.singles.size(), 100000u);
  EXPECT_TRUE(lists.overflow);

  Frame small(100, 100, 1, 8, 0);
  BadPixelRequest rs = WholeFrame(small, 9);
  rs.bounds = {1, 0, 255};
  // The same 10000 positions are examined twice and merge, so repeated frames do not use up the
  // room.
  lists = Detect(rs, {&small, &small});
  EXPECT_EQ(lists.singles.size(), 10000u);
  EXPECT_FALSE(lists.overflow);
}

// Every pixel would match, but the flag is false before the frame is examined, so nothing is
// recorded.
TEST(BadPixelDetection, StoppedRunFindsNothingMore) {
  Frame f(8, 8, 1, 8, 0);
  BadPixelRequest r = WholeFrame(f);
  r.bounds = {1, 0, 255};
  BadPixelDetector detector(r);
  const std::atomic<bool> stopped{false};
  detector.examine(f.image, stopped);
  EXPECT_TRUE(detector.lists().singles.empty());
}

}  // namespace

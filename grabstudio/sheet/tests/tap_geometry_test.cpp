// The tap geometry table, its look-up at commit, the pictures per tap number
// and the width rules of the tap arrangements.
#include "tap_geometry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace grabstudio {
namespace {

// Checks the tap geometry table entry by entry, then the functions that answer from tap settings:
// the look-up that fills BoardSettings, the configuration of a geometry code, the pictures and the
// width rules. Regions flattens the used regions of an entry into one text, so a mismatch prints
// as a readable line instead of a struct. The two tests that need the table build their own copy
// through BuildTapGeometryTable and share no state. Most expectations sit in case arrays, so a new
// rule usually means a new row rather than new code.
std::string Regions(const TapGeometry& g) {
  std::ostringstream s;
  // Stops at regionCount, so slots behind the used ones are not compared.
  for (int i = 0; i < g.regionCount; ++i) {
    const TapRegion& r = g.regions[static_cast<std::size_t>(i)];
    // The blank goes before each region but the first: two taps in arrangement 1 give "0/0/0
    // 0/0/1".
    s << (i ? " " : "") << r.regionCode << "/" << r.orderCode << "/" << r.tapIndex;
  }
  return s.str();
}

TEST(TapGeometryTable, HoldsTheKnownGeometriesInOrder) {
  struct Row {
    int taps, arrangement, bits, code;
    const char* regions;
  };
  // Position counts, because row i is compared with table entry i. The geometry code alone does
  // not identify an entry: two taps in arrangements 2, 3, 4 and 7 all carry code 2 and differ only
  // in their regions. Arrangement 6 has the same regions as arrangement 5, listed in reverse.
  const Row rows[] = {
      {1, 1, 8, 0, "0/0/0"},
      {2, 1, 8, 1, "0/0/0 0/0/1"},
      {2, 2, 8, 2, "3/0/0 4/0/1"},
      {2, 4, 8, 2, "3/0/0 4/1/1"},
      {2, 3, 8, 2, "3/1/0 4/1/1"},
      {2, 5, 8, 3, "5/0/0 6/0/1"},
      {2, 6, 8, 3, "6/0/1 5/0/0"},
      {2, 7, 8, 2, "1/0/0 2/2/1"},
      {4, 1, 8, 4, "7/0/0 7/0/1 7/0/2 7/0/3"},
      {4, 2, 8, 6, "16/0/0 17/0/1 18/0/2 19/0/3"},
      {4, 3, 8, 6, "16/1/0 17/1/1 18/1/2 19/1/3"},
      {4, 4, 8, 5, "10/0/0 10/0/1 11/0/2 11/0/3"},
      {4, 5, 8, 5, "10/0/0 10/0/1 11/1/2 11/1/3"},
      {4, 6, 8, 6, "12/0/0 13/1/1 14/2/2 15/3/3"},
      {8, 1, 8, 9, "20/0/0 20/0/1 20/0/2 20/0/3 20/0/4 20/0/5 20/0/6 20/0/7"},
      {8, 2, 8, 12, "33/0/0 34/0/1 35/0/2 36/0/3 37/0/4 38/0/5 39/0/6 40/0/7"},
      {8, 3, 8, 12, "33/1/0 34/1/1 35/1/2 36/1/3 37/1/4 38/1/5 39/1/6 40/1/7"},
      {8, 4, 8, 10, "24/0/0 24/0/1 24/0/2 24/0/3 23/1/4 23/1/5 23/1/6 23/1/7"},
      {8, 5, 8, 11, "29/0/0 29/0/1 30/0/2 30/0/3 31/1/4 31/1/5 32/1/6 32/1/7"},
      {10, 1, 8, 14, "41/0/0 41/0/1 41/0/2 41/0/3 41/0/4 41/0/5 41/0/6 41/0/7 41/0/8 41/0/9"},
      {10, 2, 8, 16, "44/0/0 45/0/1 46/0/2 47/0/3 48/0/4 49/0/5 50/0/6 51/0/7 52/0/8 53/0/9"},
      {10, 3, 8, 16, "44/1/0 45/1/1 46/1/2 47/1/3 48/1/4 49/1/5 50/1/6 51/1/7 52/1/8 53/1/9"},
      {10, 4, 8, 15, "42/0/0 42/0/1 42/0/2 42/0/3 42/0/4 43/0/5 43/0/6 43/0/7 43/0/8 43/0/9"},
      {1, 1, 30, 7, "7/0/0"},
      {1, 1, 36, 7, "7/0/0"},
      {2, 1, 24, 8, "7/0/0 42/0/1"},
      {2, 1, 30, 13, "20/0/0 42/0/1"},
  };
  const std::vector<TapGeometry> table = BuildTapGeometryTable();
  // Must be an assertion that ends the test: the loop below indexes rows by table position and
  // would run past the array if the table were longer.
  ASSERT_EQ(table.size(), std::size(rows));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const TapGeometry& g = table[i];
    const Row& r = rows[i];
    EXPECT_EQ((std::vector<int>{g.tapNumber, g.tapArrangement, g.pixelBits, g.geometryCode}),
              (std::vector<int>{r.taps, r.arrangement, r.bits, r.code}))
        << "entry " << i + 1;
    EXPECT_EQ(Regions(g), r.regions) << "entry " << i + 1;
  }
  // The pairs sit on the edges of the code ranges: 0 to 3 give configuration 0, 4 to 8 give 1, 9
  // to 13 give 2 and 14 to 17 give 3.
  const int configs[][2] = {{0, 0}, {3, 0}, {4, 1}, {8, 1}, {9, 2}, {13, 2}, {14, 3}, {17, 3}};
  for (const auto& [code, config] : configs)
    EXPECT_EQ(ClConfigurationOfGeometry(code), config) << code;
}

TEST(TapGeometryTable, CommitLooksTheGeometryUp) {
  const std::vector<TapGeometry> table = BuildTapGeometryTable();
  struct Case {
    const char* what;
    int taps, arrangement, bits;
    int code, config;
    const char* firstRegions;
  };
  // The pixel size need not equal an entry's bits. Two taps in arrangement 1 with 16 bits fall
  // back to the 8-bit entry and get code 1, while 24 bits find their own entry and get code 8.
  const Case cases[] = {
      {"24-bit pixels, two taps: entry 26 (Medium)", 2, 1, 24, 8, 1, "7/0/0 42/0/1"},
      {"16-bit pixels, two taps: entry 2 (Base)", 2, 1, 16, 1, 0, "0/0/0 0/0/1"},
      {"36-bit single tap", 1, 1, 36, 7, 1, "7/0/0"},
      {"eight taps arrangement 5", 8, 5, 8, 11, 2, "29/0/0 29/0/1"},
      {"ten taps arrangement 4", 10, 4, 8, 15, 3, "42/0/0 42/0/1"},
  };
  for (const Case& c : cases) {
    BoardSettings s;
    s.general.tapNumber = c.taps, s.general.pixelBits = c.bits;
    ApplyTapGeometry(table, s, c.arrangement);
    EXPECT_EQ(s.general.tapGeometryCode, c.code) << c.what;
    EXPECT_EQ(s.general.clConfiguration, c.config) << c.what;
    std::ostringstream regions;
    regions << s.taps[0].regionCode << "/" << s.taps[0].orderCode << "/" << s.taps[0].tapIndex
            << " " << s.taps[1].regionCode << "/" << s.taps[1].orderCode << "/"
            << s.taps[1].tapIndex;
    // Cuts the two rendered regions to the length of the expected text, so a single-tap case
    // compares just "7/0/0" and ignores what the second slot holds.
    EXPECT_EQ(regions.str().substr(0, std::string(c.firstRegions).size()), c.firstRegions)
        << c.what;
  }
  // Two taps in arrangement 8 and three taps have no entry: nothing changes.
  for (auto [taps, arrangement] :
       {std::pair{2, 8}, std::pair{3, 1}, std::pair{0, 1}, std::pair{2, 0}}) {
    BoardSettings s;
    // Code 5, configuration 2 and the region of nines are start values that a failed look-up has
    // to leave alone; a reset to zero would show up as well as a wrong match.
    s.general.tapNumber = taps, s.general.tapGeometryCode = 5, s.general.clConfiguration = 2;
    s.taps[0] = {9, 9, 9};
    ApplyTapGeometry(table, s, arrangement);
    EXPECT_EQ(s.general.tapGeometryCode, 5);
    EXPECT_EQ(s.general.clConfiguration, 2);
    EXPECT_EQ(s.taps[0], (TapRegion{9, 9, 9}));
  }
}

TEST(TapGeometryTable, PicturesPerTapNumber) {
  struct Case {
    int typeIndex, taps;
    bool cxp;
    std::size_t buttons;
  };
  // The count depends on all three inputs. Two taps give 8 pictures for type 0, 5 for type 2 and 2
  // when cxp is set, and some combinations, such as type 2 with four taps, give none.
  const Case cases[] = {
      {0, 1, false, 1}, {0, 2, false, 8},  {1, 2, true, 2},  {0, 3, false, 1}, {0, 4, false, 7},
      {1, 8, false, 7}, {0, 10, false, 5}, {2, 2, false, 5}, {4, 2, true, 2},  {2, 3, false, 1},
      {2, 4, false, 0}, {3, 1, false, 1},  {5, 2, false, 1}, {3, 4, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TapPictures(c.typeIndex, c.taps, c.cxp).size(), c.buttons)
        << c.typeIndex << " " << c.taps;
  EXPECT_EQ(TapPictures(0, 2, false).back(), 490u);
}

TEST(TapGeometryTable, WidthRulesOfTheArrangements) {
  using P = WidthRulePage;
  // A divisor of 0 means the width is accepted; another value is the number the width should have
  // been a multiple of.
  struct Case {
    const char* what;
    P page;
    int typeIndex, taps, arrangement, width, bits, firmware;
    int divisor;
  };
  // Eight taps in arrangement 3 need a multiple of 32 with 8-bit data: 1000 leaves 8 and is
  // refused, 1024 is 32 times 32 and passes. 16-bit data halves the divisor to 16, which 1000
  // still misses by 8. Firmware 3 answers 128 even where the arrangement's own rule would have
  // named 8, as for width 1026. With ten taps the page decides which arrangement has a rule.
  const Case cases[] = {
      {"8 taps arr 3, 8-bit, width 1000", P::TapPattern, 0, 8, 3, 1000, 8, 0, 32},
      {"the same with 16-bit data", P::TapPattern, 0, 8, 3, 1000, 16, 0, 16},
      {"8 taps arr 3 fits 1024", P::TapPattern, 0, 8, 3, 1024, 8, 0, 0},
      {"2 taps arr 3, width 1026", P::General, 0, 2, 3, 1026, 8, 0, 8},
      {"2 taps arr 3, width 1024", P::General, 0, 2, 3, 1024, 8, 0, 0},
      {"2 taps arr 3, 16-bit width 1026", P::General, 0, 2, 3, 1026, 16, 0, 4},
      {"arrangement without a rule", P::General, 0, 2, 2, 1001, 8, 0, 0},
      {"firmware 3, two taps arr 2, width 1000", P::General, 0, 2, 2, 1000, 8, 3, 128},
      {"firmware 3 after a refusal names 128", P::TapPattern, 0, 2, 3, 1026, 8, 3, 128},
      {"ten taps: tap page checks arr 3", P::TapPattern, 0, 10, 3, 1010, 8, 0, 40},
      {"ten taps: general page checks arr 5", P::General, 0, 10, 5, 1010, 8, 0, 40},
      {"ten taps arr 3 on the general page", P::General, 0, 10, 3, 1010, 8, 0, 0},
      {"RGB 2 taps arr 5", P::General, 2, 2, 5, 1000, 8, 0, 16},
      {"RGBC has no rule", P::General, 3, 2, 3, 1001, 8, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        TapWidthDivisor(c.page, c.typeIndex, c.taps, c.arrangement, c.width, c.bits, c.firmware),
        c.divisor)
        << c.what;
}

}  // namespace
}  // namespace grabstudio

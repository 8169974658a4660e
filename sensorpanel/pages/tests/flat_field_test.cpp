// The flat-field tables from raw images against an independent numpy
// implementation (flat_field_reference.py), on synthetic 8- and 16-bit
// images; the commands that carry a table or a point list for both scan
// directions; the camera's table reply.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "raw_flat_field.h"

namespace sensorpanel::ffc {
namespace {

// Default image width, and the number of table entries asked of both the code under test and the
// numpy reference. The expected indices, such as 16384 for the last column, are written out for
// this value and change with it.
constexpr int kN = 16384;

using Pattern = std::function<int(int row, int col)>;

// Fills the image row by row from pattern(row, column). A 16-bit pixel is stored low byte first,
// so 5000 (0x1388) becomes 0x88, 0x13. An 8-bit pattern has to stay within 0 to 255, because the
// cast keeps only the low byte.
RawImage Make(int depth, int height, const Pattern& pattern, int width = kN) {
  RawImage image;
  image.width = width;
  image.height = height;
  image.depth = depth;
  // The cast comes first so that the whole product is computed as size_t. A 16-bit image of 8 rows
  // at full width takes 16384 x 8 x 2 = 262144 bytes.
  image.bytes.resize(static_cast<size_t>(width) * height * (depth / 8));
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const int v = pattern(r, c);
      const size_t at = static_cast<size_t>(r) * width + c;
      if (depth == 8) {
        image.bytes[at] = static_cast<uint8_t>(v);
      } else {
        image.bytes[2 * at] = static_cast<uint8_t>(v & 0xFF);
        image.bytes[2 * at + 1] = static_cast<uint8_t>(v >> 8);
      }
    }
  return image;
}

// Gives each test its own directory, named after suite and test, so that tests running side by
// side do not overwrite each other's image.raw. Call it only from a running test: outside one,
// current_test_info() is null.
std::string Scratch() {
  const char* d = std::getenv("VORN_DATA_DIR");
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto path = std::filesystem::path(d ? d : "/tmp") / (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::create_directories(path);
  return path.string();
}

// What the reference printed. Both members stay empty when it could not be started or printed
// nothing usable, and an empty check then fails the comparison with the expected name.
struct Reference {
  std::string check;
  std::vector<int32_t> table;
};

// Runs the numpy reference on the image written to a raw file.
Reference RunReference(const RawImage& image, const std::string& what, const std::string& arguments = "") {
  const std::string file = Scratch() + "/image.raw";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the script opens it. Each call within a test overwrites the image of the previous case.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
  const std::string src = std::getenv("VORN_SOURCE_DIR");
  std::ostringstream cmd;
  cmd << "/usr/bin/python3 " << src << "/sensorpanel/pages/tests/flat_field_reference.py " << what << " " << file
      << " " << image.width << " " << image.height << " " << image.depth << " " << kN << " " << arguments;
  Reference ref;
  FILE* p = popen(cmd.str().c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << cmd.str();
    return ref;
  }
  std::string text;
  char buf[65536];
  // Reads to the end of the output before pclose, since a table is longer than a pipe may hold and
  // the script would otherwise block while writing.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  // A non-zero exit status fails the test but does not stop it; whatever was printed is still
  // parsed below.
  EXPECT_EQ(pclose(p), 0) << cmd.str();
  std::istringstream in(text);
  // The output is read as words: "check" is followed by a name, "table" by up to kN integers.
  // Other words are skipped.
  for (std::string word; in >> word;) {
    if (word == "check") in >> ref.check;
    if (word == "table")
      for (int32_t v; ref.table.size() < kN && in >> v;) ref.table.push_back(v);
  }
  return ref;
}

// The names double as the words expected from the reference script, so a new or renamed check has
// to be changed here and there together. They also make failures readable, where an enum class
// would print as a bare value.
const char* Name(Check c) {
  switch (c) {
    case Check::Ok: return "Ok";
    case Check::NoImage: return "NoImage";
    case Check::BadRegion: return "BadRegion";
    case Check::ColumnsDiffer: return "ColumnsDiffer";
    case Check::TooDark: return "TooDark";
    case Check::TooBright: return "TooBright";
    case Check::TooFewEffective: return "TooFewEffective";
    case Check::Invalid: return "Invalid";
  }
  return "?";
}

// A fixed scatter per pixel, so that columns and rows differ.
int Noise(int r, int c, int span) { return static_cast<int>((static_cast<unsigned>(c) * 2654435761u ^ (r * 40503u)) >> 7) % span; }

// One image with its settings and the expected outcome. everyValue is for images whose gain can be
// worked out by hand; it is tested with >= 0, so the default of -1 leaves it out.
struct PrnuCase {
  std::string name;
  int depth, height;
  Pattern pattern;
  PrnuSettings settings;
  Check check;
  int everyValue = -1;  // when set, every region entry has this value
};

// Each case goes through ComputePrnu and the reference, which must agree on the check and, if that
// is Ok, on every entry. An entry is 4096 times target over column mean: a uniform 200 aimed at
// its own mean gives 4096, aimed at 250 it gives 4096 x 250 / 200 = 5120.
TEST(FlatFieldPrnu, EqualsTheNumpyReference) {
  const PrnuSettings all{kN, 0, kN, false, 0, false, 1};
  // Takes the settings by value, so each case changes its own copy and the shared base stays as it
  // is.
  auto with = [](PrnuSettings s, auto change) {
    change(s);
    return s;
  };
  const PrnuCase cases[] = {
      {"uniform 200, largest mean", 8, 4, [](int, int) { return 200; }, all, Check::Ok, 4096},
      {"uniform 200, DREF 1000 aims at 250", 8, 4, [](int, int) { return 200; },
       with(all, [](auto& s) { s.useDref = true, s.dref = 1000; }), Check::Ok, 5120},
      {"8-bit scatter, largest mean", 8, 16, [](int r, int c) { return 150 + Noise(r, c, 60); }, all, Check::Ok},
      {"8-bit scatter, DREF, smoothed, region", 8, 16, [](int r, int c) { return 140 + Noise(r, c, 90); },
       with(all, [](auto& s) { s.useDref = true, s.dref = 999, s.lowPass = true, s.lowPassWidth = 8, s.start = 1024,
                               s.count = 8192; }),
       Check::Ok},
      {"smoothing window wider than the region's ends", 8, 8, [](int r, int c) { return 130 + Noise(r, c, 120); },
       with(all, [](auto& s) { s.lowPass = true, s.lowPassWidth = 255, s.start = 16, s.count = 1024; }), Check::Ok},
      // The smallest mean starts at 1023: 5000 is more than 4 x 1023.
      {"16-bit means of 5000 differ too much", 16, 8, [](int r, int c) { return 5000 + Noise(r, c, 400); },
       with(all, [](auto& s) { s.lowPass = true, s.lowPassWidth = 3; }), Check::ColumnsDiffer},
      {"16-bit means near 3000, smoothed", 16, 8, [](int r, int c) { return 2800 + Noise(r, c, 400); },
       with(all, [](auto& s) { s.lowPass = true, s.lowPassWidth = 3; }), Check::Ok},
      {"a smoothing width of 0 leaves the means", 8, 8, [](int r, int c) { return 130 + Noise(r, c, 120); },
       with(all, [](auto& s) { s.lowPass = true, s.lowPassWidth = 0; }), Check::Ok},
      {"a window of one column before and none after", 8, 8, [](int r, int c) { return 130 + Noise(r, c, 120); },
       with(all, [](auto& s) { s.lowPass = true, s.lowPassWidth = 1, s.start = 512, s.count = 2048; }), Check::Ok},
      {"16-bit low columns clip at 16383", 16, 8, [](int, int c) { return c < 1000 ? 600 : 200 + c % 50; },
       with(all, [](auto& s) { s.useDref = true, s.dref = 1023; }), Check::Ok},
      {"1024-column region of 200", 8, 4, [](int, int c) { return c >= 4096 && c < 5120 ? 200 : 0; },
       with(all, [](auto& s) { s.start = 4096, s.count = 1024; }), Check::Ok, 4096},
      {"all 100: too few effective columns", 8, 4, [](int, int) { return 100; }, all, Check::TooFewEffective},
      {"all 20: too dark", 8, 4, [](int, int) { return 20; }, all, Check::TooDark},
      {"16-bit all 100: too dark", 16, 4, [](int, int) { return 100; }, all, Check::TooDark},
      {"saturated", 8, 4, [](int, int) { return 255; }, all, Check::TooBright},
      // Any 16-bit mean of more than 4 x 1023 differs too much before it is bright.
      {"16-bit saturated", 16, 4, [](int, int) { return 65535; }, all, Check::ColumnsDiffer},
      {"one black column", 8, 4, [](int, int c) { return c == 77 ? 0 : 200; }, all, Check::ColumnsDiffer},
  };
  for (const PrnuCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RawImage image = Make(c.depth, c.height, c.pattern);
    const Table got = ComputePrnu(image, c.settings);
    EXPECT_STREQ(Name(got.check), Name(c.check));
    const PrnuSettings& s = c.settings;
    std::ostringstream args;
    // The script receives these by position, after the width, height, depth and kN that
    // RunReference puts in front. The bools are written as 0 or 1.
    args << s.start << " " << s.count << " " << s.useDref << " " << s.dref << " " << s.lowPass << " "
         << s.lowPassWidth;
    const Reference ref = RunReference(image, "prnu", args.str());
    EXPECT_EQ(ref.check, Name(c.check));
    // A refused image is compared by its check alone; the reference has still been run for it.
    if (c.check != Check::Ok) continue;
    // An ASSERT, because the loop below indexes the table up to kN - 1.
    ASSERT_EQ(got.values.size(), static_cast<size_t>(kN));
    EXPECT_EQ(got.values, ref.table);
    // These values do not come from the reference, so an error shared by both implementations can
    // still show. Columns outside the region must hold 4096: with start 4096 and count 1024, those
    // are all but 4096 to 5119.
    for (int i = 0; i < kN; ++i) {
      const bool inside = i >= s.start && i < s.start + s.count;
      if (!inside) {
        EXPECT_EQ(got.values[i], 4096) << i;
      } else if (c.everyValue >= 0) {
        EXPECT_EQ(got.values[i], c.everyValue) << i;
      }
    }
  }
}

// Input refused before any measuring. The regions fail because 16368 + 32 = 16400 runs past 16384,
// the start is negative, the count is zero, or 2048 columns are asked of an image 1024 wide. The
// reference is not consulted.
TEST(FlatFieldPrnu, RefusesWhatCannotBeMeasured) {
  const RawImage image = Make(8, 2, [](int, int) { return 200; });
  struct {
    RawImage image;
    PrnuSettings settings;
    Check check;
  } cases[] = {
      {RawImage{}, {}, Check::NoImage},
      {RawImage{{1, 2, 3}, kN, 2, 1, 8}, {}, Check::NoImage},  // shorter than its layout
      {image, {kN, 16368, 32, false, 0, false, 1}, Check::BadRegion},
      {image, {kN, -16, 512, false, 0, false, 1}, Check::BadRegion},
      {image, {kN, 0, 0, false, 0, false, 1}, Check::BadRegion},
      {Make(8, 2, [](int, int) { return 200; }, 1024), {kN, 0, 2048, false, 0, false, 1}, Check::BadRegion},
  };
  for (const auto& c : cases) EXPECT_STREQ(Name(ComputePrnu(c.image, c.settings).check), Name(c.check));
  EXPECT_EQ(CheckMessage(Check::TooDark, 1), "Image is too dark！");
  EXPECT_EQ(CheckMessage(Check::TooDark, 0), "图像过暗！");
  EXPECT_EQ(CheckMessage(Check::Ok, 1), "");
}

TEST(FlatFieldDsnu, EqualsTheNumpyReference) {
  struct {
    std::string name;
    int depth;
    Pattern pattern;
    Check check;
  } cases[] = {
      {"dark scatter", 8, [](int r, int c) { return 8 + Noise(r, c, 12); }, Check::Ok},
      {"16-bit dark scatter", 16, [](int r, int c) { return 300 + Noise(r, c, 90); }, Check::Ok},
      // A column's mean is held against 8192 grey levels from the image's mean.
      {"one hot column", 8, [](int, int c) { return c == 5 ? 150 : 10; }, Check::Ok},
      {"one dead column", 16, [](int, int c) { return c == 5 ? 0 : 200; }, Check::Ok},
      {"16-bit column 60000 against 200", 16, [](int, int c) { return c == 5 ? 60000 : 200; }, Check::Invalid},
  };
  // In the Invalid case the one column lifts the image's mean only to about 203.6, as 59800 /
  // 16384 is about 3.6. The column therefore lies some 59796 levels away, far beyond 8192.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawImage image = Make(c.depth, 8, c.pattern);
    const Table got = ComputeDsnu(image, kN);
    EXPECT_STREQ(Name(got.check), Name(c.check));
    const Reference ref = RunReference(image, "dsnu");
    EXPECT_EQ(ref.check, Name(c.check));
    if (c.check == Check::Ok) {
      EXPECT_EQ(got.values, ref.table);
    }
  }
  EXPECT_EQ(ComputeDsnu(RawImage{}, kN).check, Check::NoImage);
}

TEST(FlatFieldTransfer, IndicesFollowTheScanDirection) {
  std::vector<int32_t> values(kN);
  // The values repeat every 100 entries, and 16383 % 100 = 83, so the first entry (4000) and the
  // last (4083) differ and a reversed table would be noticed.
  for (int i = 0; i < kN; ++i) values[i] = 4000 + i % 100;
  const std::vector<std::string> forward = TableCommands("seta", values, 0);
  const std::vector<std::string> reverse = TableCommands("stbu", values, 1);
  ASSERT_EQ(forward.size(), static_cast<size_t>(kN));
  EXPECT_EQ(forward.front(), "seta=1,4000");
  EXPECT_EQ(forward.back(), "seta=16384,4083");
  EXPECT_EQ(reverse.front(), "stbu=16384,4000");
  EXPECT_EQ(reverse.back(), "stbu=1,4083");

  // A point of column x goes where the table entry x goes, both ways.
  const std::vector<Point> points = {{0, 100}, {12, 4096}, {16383, 16383}};
  // Columns count from 0 and command indices from 1: column 12 is sent as 13 forward and as 16384
  // - 12 = 16372 in reverse. The order of the commands stays that of the points.
  EXPECT_EQ(PointCommands("seta", points, kN, 0),
            (std::vector<std::string>{"seta=1,100", "seta=13,4096", "seta=16384,16383"}));
  EXPECT_EQ(PointCommands("seta", points, kN, 1),
            (std::vector<std::string>{"seta=16384,100", "seta=16372,4096", "seta=1,16383"}));
}

// Columns and values both run from 0 to 16383, and a list holds at most kN points. An empty list
// fits, and the points need not be sorted by column.
TEST(FlatFieldTransfer, PointListsAreRangeChecked) {
  std::vector<Point> full(kN);
  for (int i = 0; i < kN; ++i) full[i] = {i, 4096};
  std::vector<Point> tooMany = full;
  tooMany.push_back({0, 4096});
  const struct {
    std::vector<Point> points;
    bool fit;
  } cases[] = {
      {{}, true},         {full, true},         {tooMany, false},    {{{16384, 1}}, false},
      {{{-1, 1}}, false}, {{{5, 16384}}, false}, {{{5, -1}}, false}, {{{8191, 0}, {0, 16383}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(PointsFit(c.points, kN), c.fit) << c.points.size();
}

// An entry is number=number closed by a carriage return; every other line is dropped without
// spoiling its neighbours. Columns are taken as they stand in the reply, so "0=4096" is column 0,
// unlike the indices in the commands, which start at 1.
TEST(FlatFieldTransfer, TableReplyLines) {
  const struct {
    std::string reply;
    std::vector<Point> points;
  } cases[] = {
      {"\n0=4096\r\n12=4096\r>Ok\r", {{0, 4096}, {12, 4096}}},
      {"GOTA=1\r\n1=5000\r\n>OK\r", {{1, 5000}}},     // the echo is no entry
      {"3=7\r4=8", {{3, 7}}},                          // text after the last CR
      {"a=b\r1=2=3\r5=\r=6\r9=10\r", {{9, 10}}},       // lines that do not split
      {"7=ok\r", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseTableReply(c.reply), c.points) << c.reply;
}

}  // namespace
}  // namespace sensorpanel::ffc

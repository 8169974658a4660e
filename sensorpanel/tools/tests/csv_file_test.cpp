// CSV point and table files: the exact bytes written, the lines read, the
// refusals with their line numbers, and the old file kept on a failed write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "csv_file.h"

using namespace sensorpanel;

namespace {

// Gives each test a folder named after it, made before the test and removed with its contents
// afterwards, so tests running side by side do not share files.
struct CsvTest : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("sensorpanel_csv_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  // Binary mode keeps the CR LF pairs and the zero byte as they are on disk.
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(CsvTest, PointFilesRoundTripByteExact) {
  const std::string path = Path("lut.csv");
  ASSERT_TRUE(CCsvFile(path).WritePoints({}, 0).ok);
  // The zero byte is added as a char, since a string built from a literal would stop at it.
  EXPECT_EQ(Bytes(path), std::string("comment line,\r\ninput,output\r\n") + '\0');
  const std::vector<CsvPoint> points = {{0, 0}, {4095, 4095}, {-5, 7}};
  ASSERT_TRUE(CCsvFile(path).WritePoints(points, 2).ok);
  // 15 + 14 bytes of header lines, 5 for "0,0", 11 for "4095,4095" and the zero byte make 46; the
  // third point is left out.
  EXPECT_EQ(Bytes(path).size(), 46u);
  ASSERT_TRUE(CCsvFile(path).WritePoints(points, 3).ok);
  std::vector<CsvPoint> read;
  ASSERT_TRUE(CCsvFile(path).ReadPoints(&read).ok);
  EXPECT_EQ(read, points);
  // A count above the three points held is refused, and the file must survive it, because the
  // script below still reads those three rows.
  EXPECT_FALSE(CCsvFile(path).WritePoints(points, 4).ok);  // refused, not thrown
  // Python's csv module reads the same rows (the zero byte ends the text).
  const std::string script = "import csv,sys; t=open(sys.argv[1],newline='').read().split('\\0')[0]; "
                             "r=list(csv.reader(t.splitlines())); "
                             "sys.exit(0 if r[2:]==[['0','0'],['4095','4095'],['-5','7']] else 1)";
  EXPECT_EQ(std::system(("/usr/bin/python3 -c \"" + script + "\" " + path).c_str()), 0);
}

TEST_F(CsvTest, PointLines) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<CsvPoint> points;
    // Line of the refusal, counted from 1; 0 when the text is accepted.
    int line;
  } cases[] = {
      {"1,2\r\n3,4\r\n", true, {{1, 2}, {3, 4}}, 0},
      {" 1,2\nx,1\n1,2\n", true, {{1, 2}}, 0},           // header-like lines 1 and 2 drop out
      {"a\rb\r\r\n\n5,6\r7,8", true, {{5, 6}, {7, 8}}, 0},  // any line ends, blank lines
      {"h\nh\n1,2,3\n12\n   \n9,9\n", true, {{9, 9}}, 0},
      {"h\nh\n-5,7\n", true, {{-5, 7}}, 0},
      // A field reads as its leading number; no digits give 0.
      {"5,\nh\n", true, {{5, 0}}, 0},
      {"h\n5,\n", true, {{5, 0}}, 0},
      {"h\nh\n5,,6\n", true, {{5, 0}}, 0},
      {"h\nh\n1,2\nx,1\n 1,2\n", true, {{1, 2}, {0, 1}, {1, 2}}, 0},
      {"h\nh\n7 ,+8x\n", true, {{7, 8}}, 0},
      {"h\nh\n1,99999999999\n", false, {}, 3},
      {"", true, {}, 0},
  };
  for (const Case& c : cases) {
    // The starting point shows that an accepted text replaces the list instead of adding to it;
    // even an empty text clears it.
    std::vector<CsvPoint> points = {{42, 42}};
    const CsvResult r = CCsvFile::ParsePoints(c.text, &points);
    EXPECT_EQ(r.ok, c.ok) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text;
    if (c.ok) EXPECT_EQ(points, c.points) << c.text;
    else EXPECT_EQ(points, (std::vector<CsvPoint>{{42, 42}})) << "a refused file keeps the list";
  }
  // A comma right after a separator stays in the next piece, which fits "5,,6" above being two
  // fields and reading as 5,0.
  EXPECT_EQ(SplitString("a,,b", ","), (std::vector<std::string>{"a", ",b"}));
  EXPECT_EQ(SplitString(",a", ","), (std::vector<std::string>{",a"}));
  EXPECT_EQ(SplitString("a,", ","), (std::vector<std::string>{"a", ""}));
}

TEST_F(CsvTest, FailedWriteKeepsTheOldFileAndMissingFileIsAnError) {
  const std::string path = Path("keep.csv");
  ASSERT_TRUE(CCsvFile(path).WritePoints({{1, 1}}, 1).ok);
  const std::string before = Bytes(path);
  // Depends on the writer naming its temporary path + ".tmp"; under another name the write would
  // succeed.
  std::filesystem::create_directory(path + ".tmp");  // the temporary cannot be made
  const CsvResult r = CCsvFile(path).WritePoints({{2, 2}}, 1);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(Bytes(path), before);
  std::vector<CsvPoint> points = {{7, 7}};
  EXPECT_FALSE(CCsvFile(Path("missing.csv")).ReadPoints(&points).ok);
  EXPECT_EQ(points.size(), 1u);
}

TEST_F(CsvTest, TablesRoundTrip) {
  // Cells count up from -1000 without repeating, so exchanged rows or columns would show.
  std::vector<CsvRow> rows(kCsvTableRows);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t k = 0; k < 32; ++k) rows[r][k] = static_cast<int>(r * 32 + k) - 1000;
  const std::string path = Path("ffc.csv");
  ASSERT_TRUE(CCsvValueFile(path).WriteValues(rows).ok);
  std::vector<CsvRow> read;
  ASSERT_TRUE(CCsvValueFile(path).ReadValues(&read).ok);
  EXPECT_EQ(read, rows);
  rows.pop_back();
  EXPECT_FALSE(CCsvValueFile(path).WriteValues(rows).ok);
  // One value plus 30 from the loop makes 31; line33 is built before the newline goes on.
  std::string line31 = "1";
  for (int k = 1; k < 31; ++k) line31 += ",1";
  const std::string line33 = line31 + ",1,1\n";
  line31 += "\n";
  EXPECT_TRUE(CCsvValueFile::ParseValues(line31 + line33, &read).ok);
  // Lines of 31 and 33 values are skipped without an error, and the full table read earlier is
  // cleared.
  EXPECT_TRUE(read.empty());
}

}  // namespace

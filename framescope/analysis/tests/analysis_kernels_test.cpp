// The analysis kernels against independent references: the statistics and
// histograms against numpy, the spectrum interpolation against scipy, point
// files against Python's csv module, and the detected-line records.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <cstring>
#include <fstream>

#include "CurveMath.h"
#include "DetectedLines.h"
#include "LuminanceCalibration.h"
#include "PixelStatistics.h"
#include "PointListFile.h"
#include "reference.h"

using namespace framescope;

namespace {

// Fills a frame with pseudo-random samples that depend only on the arguments, so a failure can be
// repeated. Depths above 8 use two bytes per sample, low byte first; 12 bits gives the mask 4095,
// so the upper four bits of each pair stay zero.
ImageBuffer makeFrame(int w, int h, int c, int bits, uint32_t seed) {
  ImageBuffer f;
  f.create(w, h, bits > 8 ? 16 : 8, c);
  const int bytes = bits > 8 ? 2 : 1;
  const uint32_t mask = bits > 8 ? (1u << bits) - 1 : 255;
  for (size_t i = 0; i < f.byteSize / bytes; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after very few steps, so the lowest eight are
    // dropped before masking.
    const uint32_t v = (seed >> 8) & mask;
    f.data[i * bytes] = static_cast<uint8_t>(v);
    if (bytes == 2) f.data[i * bytes + 1] = static_cast<uint8_t>(v >> 8);
  }
  return f;
}

// Parses one reference run, "minimum maximum mean deviation", and compares it with s. The integers
// must match exactly. The deviation's tolerance grows with its size: 1e-6 around 0, but 1e-3
// around 999.
void expectRun(const PixelStatistics& s, const std::string& ref, const char* what) {
  std::istringstream in(ref);
  int mn, mx, mean;
  double sd;
  in >> mn >> mx >> mean >> sd;
  EXPECT_EQ(s.minimum, mn) << what;
  EXPECT_EQ(s.maximum, mx) << what;
  EXPECT_EQ(s.maxMin, mx - mn) << what;
  EXPECT_EQ(s.average, mean) << what;
  EXPECT_NEAR(s.standardDeviation, sd, 1e-6 * (1 + sd)) << what;
}

}  // namespace

// bits is the number of significant bits, not the storage size: 12 is stored in 16-bit samples.
struct FrameCase {
  int width, height, channels, bits;
};

class StatisticsVsNumpy : public ::testing::TestWithParam<FrameCase> {};

// Hands the same frame to the reference program as a raw file and compares everything it returns.
// Its output has one text line per channel, holding the line, column and frame runs separated by
// "|", then one line with the averages. The histograms come back in a binary file.
TEST_P(StatisticsVsNumpy, LineColumnFrameAndHistograms) {
  const FrameCase fc = GetParam();
  // The seed differs between depths and channel counts but is fixed from run to run.
  const ImageBuffer f = makeFrame(fc.width, fc.height, fc.channels, fc.bits, 7u * fc.bits + fc.channels);
  const auto dir = reference::scratch();
  const auto raw = dir / "frame.raw", hist = dir / "hist.raw";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the reference program reads it.
  std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(f.data), f.byteSize);
  // The column is the last valid index, where a wrong row stride or pixel step would show up.
  const int line = fc.height / 2, column = fc.width - 1;
  const auto out = reference::run("stats " + raw.string() + " " + std::to_string(fc.width) + " " +
                                  std::to_string(fc.height) + " " + std::to_string(fc.channels) + " " +
                                  std::to_string(fc.bits) + " " + std::to_string(line) + " " +
                                  std::to_string(column) + " " + hist.string());
  // Must be an ASSERT: out is indexed by channel below, and its last entry holds the averages.
  ASSERT_EQ(out.size(), static_cast<size_t>(fc.channels + 1));
  for (int c = 0; c < fc.channels; ++c) {
    std::string parts[3];
    std::istringstream in(out[c]);
    // Each pass collects tokens up to the next "|", which is consumed and dropped, or up to the
    // end of the text. The trailing space left in joined does not disturb expectRun().
    for (auto& p : parts) {
      std::string token, joined;
      while (in >> token && token != "|") joined += token + " ";
      p = joined;
    }
    PixelStatistics s;
    ASSERT_TRUE(lineStatistics(f, line, c, s));
    expectRun(s, parts[0], "line");
    ASSERT_TRUE(columnStatistics(f, column, c, s));
    expectRun(s, parts[1], "column");
    ASSERT_TRUE(frameStatistics(f, c, s));
    expectRun(s, parts[2], "frame");
  }
  analysis::HistogramSet set;
  int averages[4];
  channelHistograms(f, {}, set, averages);
  std::istringstream avg(out[fc.channels]);
  // Four averages are compared whatever the channel count, so the reference line needs four
  // numbers for a one-channel frame too.
  for (int i = 0; i < 4; ++i) {
    int a;
    avg >> a;
    EXPECT_EQ(averages[i], a) << "average " << i;
  }
  // Five channels of 65536 counts, one channel after another, 8 bytes each: 2621440 bytes. Channel
  // 2, bin 7 is therefore element 131079.
  std::vector<uint64_t> expected(5 * 65536);
  std::ifstream(hist, std::ios::binary).read(reinterpret_cast<char*>(expected.data()), expected.size() * 8);
  for (int channel = 0; channel < kHistogramChannels; ++channel) {
    const uint64_t* counts = channelCounts(set, channel);
    // All 65536 bins are compared even for 8-bit frames, so a count put above bin 255 is caught as
    // well. ASSERT stops at the first difference instead of printing thousands.
    for (int b = 0; b < 65536; ++b)
      ASSERT_EQ(counts[b], expected[static_cast<size_t>(channel) * 65536 + b]) << "channel " << channel << " bin " << b;
  }
}

// The cases pair one, three and four channels with 8-bit and deeper samples; 33 x 17 adds odd
// sizes and a depth that does not fill its 16 bits.
INSTANTIATE_TEST_SUITE_P(Frames, StatisticsVsNumpy,
                         ::testing::Values(FrameCase{64, 48, 1, 8}, FrameCase{64, 48, 3, 8}, FrameCase{40, 30, 4, 8},
                                           FrameCase{64, 48, 1, 16}, FrameCase{33, 17, 3, 12},
                                           FrameCase{40, 30, 4, 16}),
                         [](const auto& info) {
                           const FrameCase& c = info.param;
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, for example "12bit_3ch_33x17". Two cases with equal depth,
                           // channels and size would collide.
                           return std::to_string(c.bits) + "bit_" + std::to_string(c.channels) + "ch_" +
                                  std::to_string(c.width) + "x" + std::to_string(c.height);
                         });

TEST(Statistics, EdgeCases) {
  // A uniform frame: one bin per channel, no spread.
  ImageBuffer u = makeFrame(8, 4, 3, 8, 1);
  // Samples are stored blue, green, red, so channel 1 of the statistics below is the constant 20.
  for (size_t i = 0; i < u.byteSize; i += 3) u.data[i] = 10, u.data[i + 1] = 20, u.data[i + 2] = 30;
  PixelStatistics s;
  ASSERT_TRUE(frameStatistics(u, 1, s));
  EXPECT_EQ(s.maxMin, 0);
  EXPECT_EQ(s.standardDeviation, 0.0);
  analysis::HistogramSet set;
  int averages[4];
  channelHistograms(u, {}, set, averages);
  // 0.299 * 30 + 0.587 * 20 + 0.114 * 10 = 21.85. All 8 * 4 = 32 pixels must fall into the one
  // bin.
  EXPECT_EQ(set.gray()[21], 32u) << "gray of (B10, G20, R30) truncates 21.85 to 21";
  // Index 0 of the averages is red, although red is the third sample of each pixel.
  EXPECT_EQ(averages[0], 30);

  // A 16-bit line of 60000 and 60002.
  ImageBuffer two;
  two.create(2, 1, 16, 1);
  // Low byte first: 0xEA60 is 60000 and 0xEA62 is 60002. Both exceed 32767, so reading them as
  // signed would show.
  const uint8_t samples[] = {0x60, 0xEA, 0x62, 0xEA};
  std::memcpy(two.data, samples, sizeof samples);
  ASSERT_TRUE(lineStatistics(two, 0, 0, s));
  EXPECT_EQ(s.average, 60001);
  // The squared distances from 60001 add up to 2; divided by N - 1 = 1 the root is 1.41. Dividing
  // by N would give 1.00.
  EXPECT_EQ(QString::asprintf("%.2f", s.standardDeviation), "1.41");

  // One sample: its value is the average, and its sample deviation (over
  // N - 1 = 0) is not a number.
  ASSERT_TRUE(columnStatistics(two, 1, 0, s));
  EXPECT_EQ(s.minimum, 60002);
  EXPECT_EQ(s.average, 60002);
  EXPECT_TRUE(std::isnan(s.standardDeviation));

  // Outside the frame, a missing channel or an empty record: no result.
  EXPECT_FALSE(lineStatistics(two, 1, 0, s));
  EXPECT_FALSE(columnStatistics(two, -1, 0, s));
  EXPECT_FALSE(frameStatistics(two, 1, s));
  ImageBuffer empty;
  EXPECT_FALSE(frameStatistics(empty, 0, s));
  EXPECT_FALSE(hasFramePixels(nullptr));
}

// Checks the format three ways: through its own reader, through Python's csv module, and byte by
// byte for an empty list.
TEST(PointFile, RoundTripAndPythonCsvReadsIt) {
  const auto path = reference::scratch() / "points.csv";
  const QString file = QString::fromStdString(path.string());
  // Includes negative coordinates and one next to the lower limit of int, so neither sign nor
  // digits may be lost.
  const std::vector<QPoint> points = {{0, 0}, {-5, 12}, {255, 65535}, {-2147483647, 7}};
  ASSERT_TRUE(writePointFile(file, points));
  EXPECT_EQ(readPointFile(file), points);
  const auto rows = reference::run("csv " + path.string());
  // The reference joins the cells of a row with ";", so a semicolon here proves that the csv
  // module split the line at a comma.
  const std::vector<std::string> expected = {"comment line", "input;output", "0;0", "-5;12", "255;65535",
                                             "-2147483647;7"};
  EXPECT_EQ(rows, expected);

  ASSERT_TRUE(writePointFile(file, {}));
  QFile f(file);
  // Opened without the Text flag, so Qt leaves "\r\n" alone and the line endings can be checked.
  // An empty list still writes both header lines.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("comment line\r\ninput,output\r\n"));
  // The writer has to report failure here, since the directory "missing" does not exist.
  EXPECT_FALSE(writePointFile(QString::fromStdString((reference::scratch() / "missing" / "x.csv").string()), points));
}

TEST(PointFile, ReadingTolerance) {
  // In the second case a third field is ignored, an empty y reads as 0 and the line "x", having no
  // comma, is skipped without ending the read. A wrong header gives no points at all.
  struct Case {
    const char* text;
    std::vector<QPoint> points;
  } cases[] = {
      {"comment line,\r\ninput,output\r\n1,2\r\n", {{1, 2}}},               // header test is a substring test
      {"comment line\r\ninput,output\r\n1,2,3\r\n4,\r\nx\r\n-7,-8\r\n", {{1, 2}, {4, 0}, {-7, -8}}},
      {"comment\r\ninput,output\r\n1,2\r\n", {}},                          // wrong header
      {"comment line\r\nInput,Output\r\n1,2\r\n", {}},                     // case-sensitive
  };
  const auto path = reference::scratch() / "read.csv";
  for (const auto& c : cases) {
    // Binary mode keeps the text's line endings as they stand on every platform.
    std::ofstream(path, std::ios::binary) << c.text;
    EXPECT_EQ(readPointFile(QString::fromStdString(path.string())), c.points) << c.text;
  }
  EXPECT_TRUE(readPointFile("/nonexistent/points.csv").empty());
}

TEST(DetectedLines, DecodesACraftedBlock) {
  uint8_t block[kDetectedLineBlockBytes] = {};
  auto put = [&](int line, int field, int v) {
    uint8_t* p = block + 16 * (line + 1) + 4 + 2 * field;
    p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
  };
  // In field order: x1, y1, x2, y2, gradient, score.
  const int fields[6] = {100, 20, 900, 25, 35, 3072};
  for (int f = 0; f < 6; ++f) put(0, f, fields[f]);
  // Fills the last record with values above 32767, which would turn negative if the fields were
  // read as signed. Field 5 holds 65530.
  for (int f = 0; f < 6; ++f) put(31, f, 65535 - f);
  block[16] = 0xFF;  // bytes 0-3 of a record are not read
  DetectedLineTable t;
  decodeDetectedLines(block, sizeof block, 32, t);
  EXPECT_EQ(t.detectedLineCount, 32);
  EXPECT_EQ((std::vector<int>{t.detectedLineX1[0], t.detectedLineY1[0], t.detectedLineX2[0], t.detectedLineY2[0],
                              t.detectedLineGradient[0], t.detectedLineScore[0]}),
            (std::vector<int>(fields, fields + 6)));
  EXPECT_EQ(t.detectedLineX1[31], 65535);
  EXPECT_EQ(t.detectedLineScore[31], 65530);

  // A block shorter than the count: the records it lacks read as zero.
  decodeDetectedLines(block, 40, 3, t);
  EXPECT_EQ(t.detectedLineCount, 3);
  EXPECT_EQ(t.detectedLineX1[0], 100);
  EXPECT_EQ(t.detectedLineX1[1], 0);
  // No data and a count of 40: the count is cut to the 32 lines of the table, and the null block
  // must not be read.
  decodeDetectedLines(nullptr, 0, 40, t);
  EXPECT_EQ(t.detectedLineCount, 32);
}

TEST(DetectedLines, CountAndScoreTexts) {
  // The pairs follow bytes / 16 - 1, limited to 0 to 32, as the first 16 bytes hold no line: 64
  // gives 3, 528 gives 32, and 1024 would give 63 but stays at 32.
  const std::pair<int64_t, int> counts[] = {{0, 0}, {16, 0}, {64, 3}, {528, 32}, {1024, 32}, {-16, 0}};
  for (auto [bytes, lines] : counts) EXPECT_EQ(detectedLineCountFor(bytes), lines) << bytes;
  // The text is raw * 1000 / 4096 with six significant digits: 1 gives 0.244140625, shown as
  // 0.244141, and 65535 gives 15999.76, shown as 15999.8.
  const std::pair<int, const char*> scores[] = {{4096, "1000"}, {2048, "500"}, {3072, "750"},
                                                {1, "0.244141"},  {65535, "15999.8"}, {0, "0"}};
  for (auto [raw, text] : scores) EXPECT_EQ(detectedLineScoreText(raw), text) << raw;
}

namespace {
// Seventeen significant digits bring a double back unchanged from text, so the reference works on
// the same numbers. There are no spaces because the list is passed as one argument of a command.
std::string joined(const std::vector<double>& v) {
  std::string s;
  for (double d : v) s += (s.empty() ? "" : ",") + QString::number(d, 'g', 17).toStdString();
  return s;
}
}  // namespace

TEST(Pchip, MatchesScipy) {
  struct Case {
    std::vector<double> x, y;
  } cases[] = {
      {{380, 420, 500, 520, 610, 700, 780}, {0.1, 0.9, 0.4, 0.4, 1.3, 0.2, 0.25}},  // flat and turning segments
      {{350, 400, 450}, {3, 1, 2}},                                                  // three points, end rule
      {{370, 371, 450, 600, 790}, {0, 5, 5.5, 5.6, 20}},                             // monotone, uneven widths
      {{381, 500, 779}, {1, -2, -1}},                                                // queries outside both ends
  };
  const std::vector<double> grid = wavelengthGrid();
  std::vector<double> query;
  // Every 97th grid point keeps the command short. The last point is added separately, as the step
  // need not land on it.
  for (size_t i = 0; i < grid.size(); i += 97) query.push_back(grid[i]);
  query.push_back(grid.back());
  for (const auto& c : cases) {
    std::vector<double> ours(query.size());
    ASSERT_TRUE(pchipInterpolate(c.x.data(), c.y.data(), static_cast<int>(c.x.size()), query.data(), ours.data(),
                                 static_cast<int>(query.size())));
    const auto ref = reference::run("pchip " + joined(c.x) + " " + joined(c.y) + " " + joined(query));
    ASSERT_EQ(ref.size(), query.size());
    for (size_t i = 0; i < query.size(); ++i) EXPECT_NEAR(ours[i], std::stod(ref[i]), 1e-9) << query[i];
  }
  // Fewer than three points or x not increasing: refused.
  const double x[] = {1, 1, 2}, y[] = {0, 1, 2};
  double out = 0;
  // The first two x values are equal.
  EXPECT_FALSE(pchipInterpolate(x, y, 3, x, &out, 1));
  // x + 1 is {1, 2}, which does increase, so only the count of two can be the reason for the
  // refusal.
  EXPECT_FALSE(pchipInterpolate(x + 1, y, 2, x, &out, 1));
}

TEST(Spectrum, ParsingAndFactor) {
  struct Case {
    const char* text;
    bool ok;
    size_t points;
  } cases[] = {
      {"Spectrum\n380,1\n500,2\n780,3\n", true, 3},   // title without separator skipped
      {"380\t1\r\n500\t2\r\n780\t3\r\n", true, 3},
      {"380 1\n500,2\n780 3\n", true, 2},                     // lines without the separator skipped
      {"380,1,\n500,2\n", false, 0},                          // three fields
  };
  for (const auto& c : cases) {
    Spectrum s;
    EXPECT_EQ(parseSpectrum(c.text, s), c.ok) << c.text;
    // The point count is compared only after success; what a refused text leaves in s is not
    // tested.
    if (c.ok) {
      EXPECT_EQ(s.x.size(), c.points) << c.text;
    }
  }
  // y = x resamples to a straight line, normalised from 0 at 380 to 1 at 779.98:
  // with responses 1 at one grid point each the factor is a ratio of those points.
  Spectrum line{{380, 500, 779.98}, {380, 500, 779.98}};
  std::array<std::vector<double>, 4> responses;
  for (auto& r : responses) r.assign(kWavelengthGridCount, 0);
  // Index 2857 is the last grid point, 779.98.
  responses[0][2857] = 1;  // normalised 1
  // Index 1000 is the wavelength 520, where the normalised line has reached 140 / 399.98, about
  // 0.35.
  responses[2][1000] = 1;  // normalised 1000 / 2857
  const double expected = 1 / (0.870503224797256 * 1000.0 / 2857.0);
  // The expected factor is about 3.28, so the 0 that stands in for a missing result fails the
  // comparison.
  EXPECT_NEAR(spectralFactor(line, responses).value_or(0), expected, 1e-12);
  Spectrum flat{{380, 500, 780}, {2, 2, 2}};
  // A constant spectrum has no spread to normalise by, so the result is not a number. value_or(0)
  // tells this apart from no result, which would give 0.
  EXPECT_TRUE(std::isnan(spectralFactor(flat, responses).value_or(0)));
}

namespace {
// Replaces the file's content. The stream closes within the statement, so a reader called next
// sees the complete file.
void writeFile(const std::filesystem::path& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
// The bytes of count consecutive floats in the machine's own format: first, first + 1 and so on.
// memcpy avoids writing floats through a char pointer.
std::vector<char> floats(size_t count, float first) {
  std::vector<char> bytes(count * 4);
  for (size_t i = 0; i < count; ++i) {
    const float v = first + static_cast<float>(i);
    std::memcpy(bytes.data() + i * 4, &v, 4);
  }
  return bytes;
}
}  // namespace

// Runs one meter object through a chain of states, so the order of the steps matters: each
// expectation depends on the files written and the family loaded before it.
TEST(MeterCalibration, LoadsTheFamilyOfTheCamera) {
  const auto dir = reference::scratch();
  // Twelve points for the monochrome family and three for the colour one, small enough to write
  // the files by hand.
  const CalibrationLayout layout{12, 3};
  MeterCalibration meter(dir.string() + "/", layout);
  // Has to come before the first writeFile(), while the directory holds no calibration files.
  EXPECT_FALSE(MeterCalibration::hasMeterFiles(dir.string() + "/"));
  EXPECT_FALSE(meter.ensureCalibration("OTHER-CAMERA"));
  EXPECT_FALSE(meter.calibrationChanged);
  EXPECT_FALSE(meter.ensureCalibration("WWZ213MCL-9M")) << "no file";

  writeFile(dir / "gvqdc", floats(12, 1.0f));
  EXPECT_TRUE(MeterCalibration::hasMeterFiles(dir.string() + "/"));
  // The model is found inside a longer camera name.
  ASSERT_TRUE(meter.ensureCalibration("Camera WWZ213MCL-9M rev 2"));
  EXPECT_EQ(meter.kind(), MeterCalibration::Monochrome);
  EXPECT_EQ(meter.pointCount(), 12);
  // The file holds 1 to 12, so the last coefficient shows that all twelve were read in order.
  EXPECT_EQ(meter.coefficients()[11], 12.0f);
  EXPECT_EQ(meter.spectralFactor(), 1.0);

  // The colour family: three cell arrays, four response curves and the spectrum.
  std::vector<char> colour = floats(9, 0.5f);
  std::vector<char> curves(size_t{kWavelengthGridCount} * 4 * 8, 0);
  // The curves lie one after another as 8-byte doubles, so point p of curve c starts at byte (c *
  // kWavelengthGridCount + p) * 8.
  auto setCurve = [&](int curve, int point, double v) { std::memcpy(&curves[(curve * kWavelengthGridCount + point) * 8], &v, 8); };
  // The same two responses and the same straight spectrum as in the Spectrum test, so the same
  // factor is expected further down.
  setCurve(0, 2857, 1.0);
  setCurve(2, 1000, 1.0);
  colour.insert(colour.end(), curves.begin(), curves.end());
  writeFile(dir / "vqdc", colour);
  std::ofstream(dir / "spectrum.txt") << "Spectrum\n380,380\n500,500\n779.98,779.98\n";
  // Cleared by hand so that the check below sees only what the next call sets.
  meter.calibrationChanged = false;
  ASSERT_TRUE(meter.ensureCalibration("WWZ213M5CL-9C"));
  EXPECT_TRUE(meter.calibrationChanged);
  EXPECT_EQ(meter.kind(), MeterCalibration::Colour);
  EXPECT_EQ(meter.pointCount(), 3);
  // Array 2, element 2 is the ninth float of the file: 0.5 + 8.
  EXPECT_EQ(meter.coefficients(2)[2], 8.5f);
  EXPECT_NEAR(meter.spectralFactor(), 1 / (0.870503224797256 * 1000.0 / 2857.0), 1e-12);
  meter.calibrationChanged = false;
  EXPECT_TRUE(meter.ensureCalibration("WWZ213MCL-9C"));
  EXPECT_FALSE(meter.calibrationChanged) << "the same family is kept";

  // A colour file one byte too long, or a spectrum line of three fields: refused, nothing kept.
  colour.push_back(0);
  writeFile(dir / "vqdc", colour);
  // Loading the other family first forces the colour files to be read again; a meter that already
  // holds the colour family keeps it and would not notice the changed file.
  ASSERT_TRUE(meter.ensureCalibration("WWZ213MCL-9M"));
  EXPECT_FALSE(meter.ensureCalibration("WWZ213MCL-9C"));
  // The monochrome data loaded just before is gone too: a refused load leaves no calibration
  // behind.
  EXPECT_EQ(meter.kind(), MeterCalibration::None);
  // Makes the colour file valid again, so the spectrum alone causes the next refusal.
  colour.pop_back();
  writeFile(dir / "vqdc", colour);
  std::ofstream(dir / "spectrum.txt") << "380,1,\n500,2\n780,3\n";
  EXPECT_FALSE(meter.ensureCalibration("WWZ213MCL-9C"));
  EXPECT_EQ(meter.pointCount(), 0);
  // A spectrum that cannot be interpolated fails the calibration; a constant
  // one loads with a factor that is not a number.
  const struct {
    const char* text;
    bool loads;
  } spectra[] = {
      {"380,1\n780,3\n", false},             // two points
      {"380,1\n600,2\n500,3\n", false},     // wavelengths not increasing
      {"380,1\n500,2\n500,3\n", false},     // a wavelength twice
      {"380,2\n500,2\n780,2\n", true},      // constant
  };
  for (const auto& spectrum : spectra) {
    std::ofstream(dir / "spectrum.txt") << spectrum.text;
    // Switches family before each spectrum for the same reason as above; otherwise the colour data
    // of an earlier pass could be kept.
    ASSERT_TRUE(meter.ensureCalibration("WWZ213MCL-9M"));
    EXPECT_EQ(meter.ensureCalibration("WWZ213MCL-9C"), spectrum.loads) << spectrum.text;
    EXPECT_EQ(meter.kind(), spectrum.loads ? MeterCalibration::Colour : MeterCalibration::None) << spectrum.text;
    if (spectrum.loads) {
      EXPECT_TRUE(std::isnan(meter.spectralFactor()));
    }
  }
}

// Checks the curve builders on a 4096-entry table: the identity and gamma curves by known values,
// the two-point line by its formula, and longer control lists against a reference spline.
TEST(TransferCurve, IdentityGammaLineAndSpline) {
  std::vector<QPoint> curve(4096);
  identityCurve(curve);
  EXPECT_EQ(curve[4095], QPoint(4095, 4095));
  applyGammaCurve(curve, 1.0);
  EXPECT_EQ(curve[1234].y(), 1234);
  applyGammaCurve(curve, 2.0);
  // Gamma 2 squares the position, so half the input gives about a quarter of the output: 2048 *
  // 2048 / 4095 = 1024.25, cut to 1024.
  EXPECT_EQ(curve[2048].y(), 1024);

  // Two points: the line reaches the last output one entry early.
  ASSERT_TRUE(interpolateCurve(curve, {{0, 0}, {4095, 4095}}, 0, 4096));
  // Integer division: 2047.5 becomes 2047.
  EXPECT_EQ(curve[2047].y(), 2047 * 4095 / 4094);
  EXPECT_EQ(curve[4094].y(), 4095);
  EXPECT_EQ(curve[4095].y(), 4095);

  const std::vector<std::vector<QPoint>> cases = {
      {{0, 0}, {1000, 1800}, {4095, 4095}},
      {{100, 50}, {700, 900}, {1500, 1000}, {2600, 3000}, {4000, 3900}},
      {{0, 4000}, {400, 100}, {800, 3900}, {1200, 200}, {1600, 3800}, {2000, 300}, {2400, 3700}, {2800, 400},
       {3200, 3600}, {4095, 500}},
  };
  for (const auto& controls : cases) {
    // The limits are far wider than the table's values, so clipping cannot hide a difference from
    // the reference spline.
    ASSERT_TRUE(interpolateCurve(curve, controls, -100000, 100000));
    std::string xs, ys;
    for (const QPoint& p : controls) {
      xs += (xs.empty() ? "" : ",") + std::to_string(p.x());
      ys += (ys.empty() ? "" : ",") + std::to_string(p.y());
    }
    const auto ref = reference::run("spline " + xs + " " + ys);
    // One value for each x from the first control point up to, but not including, the last: 3900
    // for the case running from 100 to 4000.
    ASSERT_EQ(ref.size(), static_cast<size_t>(controls.back().x() - controls.front().x()));
    int off = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
      // The reference starts at the first control point, not at entry 0 of the table.
      const int x = controls.front().x() + static_cast<int>(i);
      if (std::abs(curve[x].y() - std::stoi(ref[i])) > 1) ++off;  // truncation at exact integers may differ by 1
    }
    EXPECT_EQ(off, 0) << xs;
    EXPECT_EQ(curve[0].y(), controls.front().y()) << "before and at the first point";
    // Only the second case ends before 4095; its entries from 4000 on must stay at 3900.
    if (controls.back().x() < 4095) {
      EXPECT_EQ(curve[4095].y(), controls.back().y()) << "from the last point";
    }
  }
  // Outputs limited to the range; refused control points leave the curve.
  ASSERT_TRUE(interpolateCurve(curve, cases[2], 0, 4096));
  // Only y is compared, as x is just the entry's position.
  EXPECT_GE(std::min_element(curve.begin(), curve.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); })->y(), 0);
  // Copied so that the two refused calls can be shown to change nothing: one control point is too
  // few, and the other list has x = 10 twice.
  const std::vector<QPoint> before = curve;
  EXPECT_FALSE(interpolateCurve(curve, {{0, 0}}, 0, 4096));
  EXPECT_FALSE(interpolateCurve(curve, {{0, 0}, {10, 5}, {10, 6}}, 0, 4096));
  EXPECT_EQ(curve, before);
}

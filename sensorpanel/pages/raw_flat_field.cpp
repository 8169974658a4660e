#include "raw_flat_field.h"

#include "file_limits.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <stdexcept>

namespace sensorpanel::ffc {
namespace {

// Column levels of an 8-bit image; a 16-bit image's are four times these.
constexpr int kDarkLevel = 30, kEffectiveLevel = 128;
constexpr int kMaxDarkColumns = 32, kMaxBrightColumns = 32, kMinEffectiveColumns = 512;
// A column whose mean is this close to the full scale is saturated.
constexpr double kSaturated = 0.98;
// A column mean this far from a dark image's mean makes the image invalid.
constexpr double kMaxDeviation = 8192;
// The starting values of the smallest-mean tracking (PRNU, DSNU).
constexpr double kPrnuSmallestStart = 1023, kDsnuSmallestStart = 255;

struct Message {
  Check check;
  const char* chinese;
  const char* english;
};
constexpr Message kMessages[] = {
    {Check::NoImage, "请导入图像！", "Please import image！"},
    {Check::BadRegion, "参数值超范围，请检测参数!", "The parameter is exceeding range, please check the parameters !"},
    {Check::ColumnsDiffer, "图像列差异过大！", "Image columns differ too much！"},
    {Check::TooDark, "图像过暗！", "Image is too dark！"},
    {Check::TooBright, "图像过亮！", "Image is too bright！"},
    {Check::TooFewEffective, "图像有效像素个数小于512！",
     "The number of effective pixels in the image is less than 512！"},
    {Check::Invalid, "无效图像！", "Image is not valid！"},
};

// Sums of the samples of columns [first, first + count) over all rows.
std::vector<int64_t> ColumnSums(const RawImage& image, int first, int count) {
  std::vector<int64_t> sums(static_cast<size_t>(count), 0);
  const size_t width = static_cast<size_t>(image.width);
  if (image.depth == 16) {
    const uint8_t* base = image.bytes.data();
    for (int r = 0; r < image.height; ++r) {
      const uint8_t* row = base + (static_cast<size_t>(r) * width + static_cast<size_t>(first)) * 2;
      for (int c = 0; c < count; ++c) sums[c] += row[2 * c] | (row[2 * c + 1] << 8);
    }
  } else {
    for (int r = 0; r < image.height; ++r) {
      const uint8_t* row = image.bytes.data() + static_cast<size_t>(r) * width + static_cast<size_t>(first);
      for (int c = 0; c < count; ++c) sums[c] += row[c];
    }
  }
  return sums;
}

// A whole number of its own, nothing else on the line but white space.
bool WholeNumber(const std::string& text, int* value) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  while (*end == ' ' || *end == '\t' || *end == '\n') ++end;
  if (*end != '\0') return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

bool RawImage::Complete() const {
  if (width <= 0 || height <= 0 || (depth != 8 && depth != 16)) return false;
  const uint64_t need = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * (depth / 8);
  return bytes.size() >= need;
}

std::string CheckMessage(Check check, int language) {
  for (const Message& m : kMessages)
    if (m.check == check) return language == 0 ? m.chinese : m.english;
  return {};
}

Table ComputePrnu(const RawImage& image, const PrnuSettings& s) {
  Table out;
  if (!image.Holds() || !image.Complete()) return {Check::NoImage, {}};
  if (s.tableSize <= 0 || s.start < 0 || s.count <= 0 || s.start + s.count > std::min(s.tableSize, image.width))
    return {Check::BadRegion, {}};

  const int scale = image.depth == 16 ? 4 : 1;
  const double fullScale = image.depth == 16 ? 65535.0 : 255.0;
  const std::vector<int64_t> sums = ColumnSums(image, s.start, s.count);
  const double height = image.height;

  // The smallest mean starts at 1023 for 8- and 16-bit images alike, so a
  // 16-bit image whose means are all above 4 x 1023 differs too much.
  double smallest = kPrnuSmallestStart, largest = 0;
  int dark = 0, bright = 0, effective = 0;
  int64_t total = 0;
  std::vector<double> mean(static_cast<size_t>(s.tableSize), 0.0);
  for (int i = 0; i < s.count; ++i) {
    const double m = static_cast<double>(sums[i]) / height;
    mean[s.start + i] = m;
    smallest = std::min(smallest, m);
    largest = std::max(largest, m);
    if (m < kDarkLevel * scale) ++dark;
    if (m > kEffectiveLevel * scale) ++effective;
    if (m >= kSaturated * fullScale) ++bright;
    total += sums[i];
  }
  const double average = static_cast<double>(total) / (height * s.count);
  if (average > 4 * smallest) return {Check::ColumnsDiffer, {}};
  if (dark > kMaxDarkColumns) return {Check::TooDark, {}};
  if (bright > kMaxBrightColumns) return {Check::TooBright, {}};
  if (effective < kMinEffectiveColumns) return {Check::TooFewEffective, {}};

  const int half = static_cast<uint16_t>(s.lowPassWidth);
  if (s.lowPass && half > 0) {
    // The window [c - F, c + F) cut at the region's ends: F columns before c,
    // c and F - 1 after it; the region's last column is in no window. Its
    // mean is taken from the exact column sums. F = 0 (an empty window)
    // leaves the means as they are.
    std::vector<int64_t> prefix(static_cast<size_t>(s.count) + 1, 0);
    for (int i = 0; i < s.count; ++i) prefix[i + 1] = prefix[i] + sums[i];
    for (int i = 0; i < s.count; ++i) {
      const int lo = std::max(i - half, 0), hi = i + half < s.count ? i + half : s.count - 1;
      if (hi > lo) mean[s.start + i] = static_cast<double>(prefix[hi] - prefix[lo]) / (height * (hi - lo));
    }
  }

  // The DREF level is on the 10-bit scale: an 8-bit image aims at a quarter.
  const int dref = static_cast<uint16_t>(s.dref);
  const double target = s.useDref ? static_cast<double>((image.depth == 8 ? dref >> 2 : dref) * kUnitGain)
                                  : largest * kUnitGain;
  out.values.assign(static_cast<size_t>(s.tableSize), kUnitGain);
  for (int c = s.start; c < s.start + s.count; ++c) {
    if (mean[c] == 0) continue;
    const double gain = target / mean[c];
    out.values[c] = gain > kMaxCoefficient ? kMaxCoefficient : static_cast<int32_t>(gain);
  }
  return out;
}

Table ComputeDsnu(const RawImage& image, int tableSize) {
  if (!image.Holds() || !image.Complete()) return {Check::NoImage, {}};
  if (tableSize <= 0) return {Check::BadRegion, {}};
  const std::vector<int64_t> sums = ColumnSums(image, 0, image.width);
  int64_t total = 0;
  for (int64_t v : sums) total += v;
  const double height = image.height;
  const double imageMean = static_cast<double>(total) / (static_cast<double>(image.width) * height);

  // Table entries beyond the image's width get no offset; as means they
  // count 0 in the largest and smallest mean.
  const int columns = std::min(image.width, tableSize);
  double smallest = kDsnuSmallestStart, largest = 0;
  std::vector<double> mean(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    mean[c] = static_cast<double>(sums[c]) / height;
    smallest = std::min(smallest, mean[c]);
    largest = std::max(largest, mean[c]);
  }
  if (columns < tableSize) smallest = std::min(smallest, 0.0);
  if (largest - imageMean > kMaxDeviation || imageMean - smallest > kMaxDeviation) return {Check::Invalid, {}};
  Table out;
  out.values.assign(static_cast<size_t>(tableSize), 0);
  for (int c = 0; c < columns; ++c) out.values[c] = static_cast<int32_t>((mean[c] - imageMean) * 64);
  return out;
}

int TableIndex(int entry, int tableSize, int scanDir) { return scanDir == 0 ? entry + 1 : tableSize - entry; }

std::vector<std::string> TableCommands(const std::string& key, const std::vector<int32_t>& values, int scanDir) {
  std::vector<std::string> commands;
  commands.reserve(values.size());
  const int n = static_cast<int>(values.size());
  for (int i = 0; i < n; ++i)
    commands.push_back(key + "=" + std::to_string(TableIndex(i, n, scanDir)) + "," + std::to_string(values[i]));
  return commands;
}

bool PointsFit(const std::vector<Point>& points, int tableSize) {
  if (points.size() > static_cast<size_t>(tableSize)) return false;
  return std::all_of(points.begin(), points.end(), [tableSize](const Point& p) {
    return p.first >= 0 && p.first < tableSize && p.second >= 0 && p.second <= kMaxCoefficient;
  });
}

std::vector<std::string> PointCommands(const std::string& key, const std::vector<Point>& points, int tableSize,
                                       int scanDir) {
  std::vector<std::string> commands;
  commands.reserve(points.size());
  // Column x is table entry x, so it takes the entry's index either way.
  for (const Point& p : points)
    commands.push_back(key + "=" + std::to_string(TableIndex(p.first, tableSize, scanDir)) + "," +
                       std::to_string(p.second));
  return commands;
}

std::vector<Point> ParseTableReply(const std::string& reply) {
  std::vector<Point> points;
  size_t at = 0;
  for (size_t cr = reply.find('\r'); cr != std::string::npos; at = cr + 1, cr = reply.find('\r', at)) {
    const std::string line = reply.substr(at, cr - at);
    if (line.find("Ok") != std::string::npos || line.find("ok") != std::string::npos ||
        line.find("OK") != std::string::npos)
      continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos || line.find('=', eq + 1) != std::string::npos) continue;
    // Both sides must be numbers: an echoed "GOTA=1" is no entry.
    Point p;
    if (WholeNumber(line.substr(0, eq), &p.first) && WholeNumber(line.substr(eq + 1), &p.second))
      points.push_back(p);
  }
  return points;
}

FileRead ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size <= 0 || size >= kWholeFileLimit) return FileRead::Failed;
  try {
    bytes->assign(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return FileRead::NoMemory;
  } catch (const std::length_error&) {
    return FileRead::NoMemory;
  }
  in.seekg(0);
  return in.read(reinterpret_cast<char*>(bytes->data()), size) ? FileRead::Ok : FileRead::Failed;
}

}  // namespace sensorpanel::ffc

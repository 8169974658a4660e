// Flat-field tables computed on the PC from raw images the user took: PRNU
// gains from an evenly lit image, DSNU offsets from a dark one, and the
// camera commands that carry a table (or a CSV point list) to the camera in
// the order the camera's horizontal scan direction asks for. No windows here:
// the flat-field pages run these and send what they return.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sensorpanel::ffc {

// Largest PRNU gain (units of 1/4096, 4096 = gain 1).
inline constexpr int kMaxCoefficient = 16383;
inline constexpr int kUnitGain = 4096;

// A headerless raw file: rows of `width` samples, 8-bit or little-endian
// 16-bit; the sample of column c in row r is sample r * width + c.
struct RawImage {
  std::vector<uint8_t> bytes;
  int width = 0, height = 0;
  int channels = 1;  // kept; the computations read the first plane's layout
  int depth = 8;     // 8 or 16

  bool Holds() const { return !bytes.empty(); }
  // True when the buffer holds width x height samples of its depth.
  bool Complete() const;
};

enum class Check {
  Ok,
  NoImage,         // nothing imported
  BadRegion,       // the column region lies outside the image or the table
  ColumnsDiffer,   // the region's mean is above 4 x its smallest column mean
  TooDark,         // more than 32 dark columns
  TooBright,       // more than 32 saturated columns
  TooFewEffective, // fewer than 512 columns above the effective level
  Invalid,         // DSNU: a column's offset leaves the table's range
};

// The user's message for a check (language 0 Chinese, else English); empty
// for Ok.
std::string CheckMessage(Check check, int language);

struct PrnuSettings {
  int tableSize = 16384;
  int start = 0, count = 16384;  // the column region
  bool useDref = false;          // target: the DREF level, else the largest mean
  int dref = 0;                  // on the 10-bit scale (8-bit images use dref / 4)
  bool lowPass = false;
  int lowPassWidth = 1;          // half-window of the smoothing
};

struct Table {
  Check check = Check::Ok;
  std::vector<int32_t> values;  // tableSize entries when check is Ok
};

Table ComputePrnu(const RawImage& image, const PrnuSettings& settings);
// Offsets in 1/64 grey level of every column against the image's mean.
Table ComputeDsnu(const RawImage& image, int tableSize);

// The camera's table index (1 to tableSize) of entry i: ascending when the
// scan runs left to right (0), descending otherwise.
int TableIndex(int entry, int tableSize, int scanDir);

// "key=index,value" for every entry, in entry order.
std::vector<std::string> TableCommands(const std::string& key, const std::vector<int32_t>& values, int scanDir);

using Point = std::pair<int, int>;  // (column from 0, coefficient), as a CSV point file holds them
// A point list is fit to send when it has at most tableSize points, every
// column in 0..tableSize-1 and every coefficient in 0..kMaxCoefficient.
bool PointsFit(const std::vector<Point>& points, int tableSize);
std::vector<std::string> PointCommands(const std::string& key, const std::vector<Point>& points, int tableSize,
                                       int scanDir);

// The camera's reply to a table read: one "index=value" line per entry,
// each ending in CR; the acceptance line and lines that do not split are
// left out, as is text after the last CR.
std::vector<Point> ParseTableReply(const std::string& reply);

// A raw image file read whole. A file whose size cannot be told (a pipe),
// that is empty or of 4 GiB or more fails unread; one larger than the memory
// the program can have is NoMemory, not fatal.
enum class FileRead { Ok, Failed, NoMemory };
FileRead ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);

}  // namespace sensorpanel::ffc

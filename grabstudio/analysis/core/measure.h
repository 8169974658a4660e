// Small value types and readouts of the image windows' tools: the tolerant
// point comparison of drawn end points, the length measurement readout, the
// pixel viewer's cell texts and the value scale of the line profiles.
#pragma once

#include <cstdint>
#include <string>

namespace analysis {

// A point in doubles; two points differ when a coordinate differs by more
// than 1e-8 or is not a number.
struct PointD {
  double x = 0, y = 0;
  bool operator!=(PointD other) const;
};

// Lengths of a measured line between two image pixels, both ends counted, in
// units of the pixel length s.
struct LengthReadout {
  double horizontal = 0, vertical = 0, cartesian = 0;
};
LengthReadout MeasureLength(int x1, int y1, int x2, int y2, double pixelLength);

// Pixel layout code: 0 8-bit gray, 1 16-bit gray, 2 8-bit three channels,
// 3 16-bit three channels, 4 8-bit four channels, 5 16-bit four channels.
int PixelLayoutCode(int bitsPerChannel, int channels);
int PixelLayoutBytes(int code);
int PixelLayoutChannels(int code);
// The viewer's cell text of grid row r, column c (row and column 0 are the
// headers) for a frame of `width` pixels per row; red, green, blue (, fourth)
// of colour pixels, lower-case hexadecimal without prefix; cut at 29 characters.
std::string PixelCellText(const uint8_t* pixels, int code, int width, int r, int c, bool hex);

// Value axis of the line profiles for a board buffer format: full scale and
// the shift that brings the samples to the display's 8 bits.
struct ProfileScale {
  int fullScale = 256;
  int shift = 0;
};
ProfileScale ProfileScaleOf(int bufferBits, int colorCode);

}  // namespace analysis

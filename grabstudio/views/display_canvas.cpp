/*
 * Keeps the picture of one paint in an 8-bit and a 16-bit canvas and draws on them. After
 * Allocate, each paint starts from Clear; the caller scales pixels in, optionally shifts or
 * extracts bits, draws the grid and texts, and flips. PrepareForDisplay then yields the colour
 * picture or a single channel of it. The caller must set composedFormat and textLevel before
 * drawing, since they steer the colours, the cell size and the channel shown.
 */
#include "display_canvas.h"

#include <algorithm>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "image_buffer.h"

namespace grabstudio {

namespace {
// Indexed by text level, from the largest text to the smallest. TextLevelForZoom hands out only
// levels 0 to 2.
const CanvasFont kFonts[5] = {
    {2.4, 0.3, 8, 3.0},    {0.96, 0.12, 8, 1.0},  {0.672, 0.084, 8, 0.75},
    {0.48, 0.06, 12, 0.5}, {0.3, 0.03, 12, 0.25},
};
constexpr int kFontFace = cv::FONT_HERSHEY_SIMPLEX | cv::FONT_ITALIC;

// Value of channel `c` of the pixel at (x, y) of a record (8 or 16 bits).
int Sample(const ImageBuffer* image, int x, int y, int c) {
  // Does no range check; DrawPixelTexts skips pixels outside the image before calling. 16-bit
  // samples are put together low byte first, and the stride counts bytes.
  const uint8_t* row = image->data + static_cast<size_t>(y) * image->stride;
  if (image->bits == 16) {
    const uint8_t* p = row + (static_cast<size_t>(x) * image->channels + c) * 2;
    return p[0] | (p[1] << 8);
  }
  return row[static_cast<size_t>(x) * image->channels + c];
}

// The channel that decides the text colour for a display format.
int DecidingChannel(int format) {
  // Also picks the channel that PrepareForDisplay extracts, so a change here affects both the text
  // contrast and the picture.
  switch (format) {
    case 1:
    case 10:
      return 0;
    case 2:
    case 11:
      return 1;
    case 3:
    case 12:
      return 2;
    case 4:
      return 3;
    default:
      return 0;
  }
}
}  // namespace

const CanvasFont& CanvasFontOf(int level) { return kFonts[std::clamp(level, 0, 4)]; }

// The zoom must match exactly; -1 suppresses both grid and numbers. A level's cell size has to
// equal the zoom that selects it, because the grid steps by CellSize while the strips are placed
// by the zoom.
int TextLevelForZoom(double zoom) {
  if (zoom == 384) return 0;
  if (zoom == 128) return 1;
  if (zoom == 96) return 2;
  return -1;
}

void DisplayCanvas::Allocate(int width, int height, int channels) {
  const int type8 = CV_MAKETYPE(CV_8U, channels), type16 = CV_MAKETYPE(CV_16U, channels);
  canvas8 = cv::Mat(height, width, type8, background8);
  canvas16 = cv::Mat(height, width, type16, background16);
  work8c3.release(), work16c3.release(), work8c1.release(), work16c1.release();
  // A one-channel canvas leaves the work images empty. PrepareForDisplay takes that as the sign to
  // return the canvas itself, and DrawGrid as the sign of a single channel.
  if (channels != 1) {
    work16c3.create(height, width, CV_16UC3);
    work8c3.create(height, width, CV_8UC3);
    work16c1.create(height, width, CV_16UC1);
    work8c1.create(height, width, CV_8UC1);
  }
}

void DisplayCanvas::Clear() {
  if (!canvas16.empty()) canvas16.setTo(background16);
  if (!canvas8.empty()) canvas8.setTo(background8);
}

void DisplayCanvas::ShiftUp(int bits) {
  if (canvas16.empty() || bits <= 0) return;
  // reshape(1) shares the pixels and turns channels into columns, so 100 pixels of 4 channels
  // become 400 values and the loop needs no channel count. Bits pushed above bit 15 are lost.
  cv::Mat flat = canvas16.reshape(1);
  for (int y = 0; y < flat.rows; ++y) {
    uint16_t* p = flat.ptr<uint16_t>(y);
    for (int x = 0; x < flat.cols; ++x) p[x] = static_cast<uint16_t>(p[x] << bits);
  }
}

// Replaces the whole 8-bit canvas with 8 bits of each 16-bit value, starting at bit lsb. Higher
// bits are cut off, not saturated: 2748 >> 4 gives 171, but 2748 >> 2 = 687 wraps to 175. Allocate
// gives both canvases the same size and channels, which the shared loop bounds need.
void DisplayCanvas::ExtractBitWindow(int lsb) {
  if (canvas16.empty() || canvas8.empty()) return;
  cv::Mat from = canvas16.reshape(1), to = canvas8.reshape(1);
  for (int y = 0; y < from.rows; ++y) {
    const uint16_t* s = from.ptr<uint16_t>(y);
    uint8_t* d = to.ptr<uint8_t>(y);
    for (int x = 0; x < from.cols; ++x) d[x] = static_cast<uint8_t>(s[x] >> lsb);
  }
}

// The result points at a member of this object, so it holds only until the canvas is drawn on or
// allocated again. Depths other than 8 and 16 give null.
const cv::Mat* DisplayCanvas::PrepareForDisplay(int depth) {
  if (depth != 8 && depth != 16) return nullptr;
  cv::Mat& canvas = ForDepth(depth);
  cv::Mat& c3 = depth == 8 ? work8c3 : work16c3;
  cv::Mat& c1 = depth == 8 ? work8c1 : work16c1;
  if (c3.empty() || c1.empty()) return &canvas;
  if (composedFormat == 0 || composedFormat == 9 || composedFormat == 13) {
    if (canvas.channels() == 4)
      cv::cvtColor(canvas, c3, cv::COLOR_BGRA2BGR);
    else
      canvas.copyTo(c3);
    return &c3;
  }
  // The limit keeps the index inside the canvas: format 4 asks for channel 3, which a
  // three-channel canvas does not have, so channel 2 is taken.
  const int channel = std::min(DecidingChannel(composedFormat), canvas.channels() - 1);
  cv::extractChannel(canvas, c1, channel);
  return &c1;
}

void DisplayCanvas::DrawGrid(int depth, int x0, int y0, int x1, int y1) {
  cv::Mat& target = ForDepth(depth);
  if (target.empty()) return;
  const double full = depth == 8 ? 255 : 65535;
  // Format 2 shows channel 1 alone, where a green line would come out white. Drawing it in channel
  // 0 leaves 0 in channel 1, so the lines are black, as they are in formats 1 and 3.
  const cv::Scalar colour = !work8c1.empty() && composedFormat == 2 ? cv::Scalar(full, 0, 0, 0)
                                                                    : cv::Scalar(0, full, 0, 0);
  const int cell = CanvasFontOf(textLevel).CellSize();
  // The end is included so that the last cell gets its closing line.
  for (int x = x0; x <= x1; x += cell) cv::line(target, {x, y0}, {x, y1}, colour, 1, cv::LINE_8);
  for (int y = y0; y <= y1; y += cell) cv::line(target, {x0, y}, {x1, y}, colour, 1, cv::LINE_8);
}

// A border strip shows only part of a cell, but its text must be placed from the whole cell's
// corner. A left strip with window 0 to 40 and cells of 96 gets left = 40 - 96 = -56, so its text
// slides out of view along with the pixel.
IRegion DisplayCanvas::CellOrigin(int borderCode, IRegion w, int c) {
  IRegion r = w;
  switch (borderCode) {
    case 1:
      r.left = w.right - c;
      break;
    case 2:
      r.right = w.left + c;
      break;
    case 3:
      r.top = w.bottom - c;
      break;
    case 4:
      r.bottom = w.top + c;
      break;
    case 5:
      r.left = w.right - c, r.top = w.bottom - c;
      break;
    case 6:
      r.left = w.right - c, r.bottom = w.top + c;
      break;
    case 7:
      r.top = w.bottom - c, r.right = w.left + c;
      break;
    case 8:
      r.right = w.left + c, r.bottom = w.top + c;
      break;
    default:
      break;
  }
  return r;
}

cv::Scalar DisplayCanvas::GetTextColour(int depth, int channels, const double p[4],
                                        int format) const {
  // Products 8 and 16 serve one-channel canvases; the longer list covers three and four channels
  // at either depth.
  const int product = depth * channels;
  if (product == 8) return p[0] <= 127.5 ? white8 : black8;
  if (product == 16) return p[0] <= 32767.5 ? white16 : black16;
  if (product == 24 || product == 32 || product == 48 || product == 64) {
    double v;
    if (format == 0 || format == 9 || format == 13)
      v = 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
    else if (format == 4 && channels == 4)
      v = p[3];
    else
      v = p[DecidingChannel(format) < 3 ? DecidingChannel(format) : 0];
    if (depth == 8) return v <= 127.5 ? white8 : black8;
    return v <= 32767.5 ? white16 : black16;
  }
  return black8;
}

// Numbers are read from the source image, but the text colour is judged on the canvas, so a bit
// shift or window changes the contrast and not the values. The pixels must therefore be on the
// canvas already, and the caller holds the image lock.
void DisplayCanvas::DrawPixelTexts(const ImageBuffer* source, int depth, int dataFormat,
                                   int borderCode, bool converted, IRegion image, IRegion window) {
  cv::Mat& target = ForDepth(depth);
  if (target.empty() || !source || !source->data) return;
  const CanvasFont& font = CanvasFontOf(textLevel);
  const double s = font.positionScale;
  const int c = font.CellSize();
  // cv::putText accepts a single scale, so the two are averaged.
  const double scale = (font.hscale + font.vscale) / 2;
  const IRegion cell = CellOrigin(borderCode, window, c);
  const int iw = image.right - image.left, ih = image.bottom - image.top;
  const int ww = window.right - window.left, wh = window.bottom - window.top;
  if (iw <= 0 || ih <= 0) return;
  const char* number = dataFormat == kHexadecimal ? "%X" : "%d";
  auto put = [&](const std::string& text, int x, int y, const cv::Scalar& colour) {
    cv::putText(target, text, {x, y}, kFontFace, scale, colour, 1, font.lineType);
  };
  auto format = [&](const char* label, int value) {
    char buffer[50];
    // The label becomes part of the format string and so must not contain a percent sign.
    std::string f = std::string(label) + number;
    std::snprintf(buffer, sizeof buffer, f.c_str(), value);
    return std::string(buffer);
  };
  for (int r = 0; r < ih; ++r)
    for (int k = 0; k < iw; ++k) {
      const int ix = image.left + k, iy = image.top + r;
      if (ix < 0 || iy < 0 || ix >= source->width || iy >= source->height) continue;
      // Samples the middle of the pixel's visible part, not of its whole cell, which may lie off
      // the canvas. With 4 pixels over 384, pixel 1 is sampled at 3 * 96 / 2 = 144.
      int cx = std::min(window.left + static_cast<int>((2 * k + 1) * (double(ww) / iw) / 2),
                        target.cols - 1);
      int cy = std::min(window.top + static_cast<int>((2 * r + 1) * (double(wh) / ih) / 2),
                        target.rows - 1);
      double p[4] = {};
      for (int ch = 0; ch < std::min(target.channels(), 4); ++ch)
        p[ch] =
            depth == 8
                ? target.ptr<uint8_t>(std::max(cy, 0))[std::max(cx, 0) * target.channels() + ch]
                : target.ptr<uint16_t>(std::max(cy, 0))[std::max(cx, 0) * target.channels() + ch];
      const cv::Scalar colour = GetTextColour(depth, target.channels(), p, composedFormat);
      const int ox = cell.left + k * c, oy = cell.top + r * c;
      char coords[50];
      std::snprintf(coords, sizeof coords, "(%d, %d)", ix, iy);
      put(coords, ox + static_cast<int>(10 * s), oy + static_cast<int>(25 * s), colour);
      const int tx = ox + static_cast<int>(15 * s);
      // The r * c terms cancel, leaving the middle of this cell: with c = 96 and r = 2, 240 - 192
      // = 48 below oy.
      const int mid = oy + static_cast<int>((2 * r + 1) * c / 2) - r * c;
      auto line = [&](double dy) { return mid + static_cast<int>(dy * s); };
      if (source->channels == 1) {
        put(format("", Sample(source, ix, iy, 0)), tx, line(0), colour);
      } else if (source->channels == 3) {
        static const char* plain[3] = {"R:  ", "G:  ", "B:  "};
        static const char* ycc[3] = {"Y:  ", "Cr:  ", "Cb:  "};
        // Plain pixels are stored blue first and listed red first, hence 2, 1, 0. Converted ones
        // are stored as Y, Cr, Cb, as ConvertToYCrCb writes them, and are listed in that order.
        const int order[3] = {converted ? 0 : 2, 1, converted ? 2 : 0};
        for (int i = 0; i < 3; ++i)
          put(format(converted ? ycc[i] : plain[i], Sample(source, ix, iy, order[i])), tx,
              line(20.0 * i), colour);
      } else if (source->channels == 4) {
        static const char* plain[4] = {"R:  ", "G:  ", "B:  ", "C:  "};
        static const char* ycc[4] = {"Y:  ", "Cr:  ", "Cb:  ", "C:  "};
        const int order[4] = {converted ? 0 : 2, 1, converted ? 2 : 0, 3};
        for (int i = 0; i < 4; ++i)
          put(format(converted ? ycc[i] : plain[i], Sample(source, ix, iy, order[i])), tx,
              line(-5.0 + 20.0 * i), colour);
      }
    }
}

// Flip code 0 swaps top and bottom in place; a second call in the same paint would undo the first.
void DisplayCanvas::Flip() {
  if (!canvas16.empty()) cv::flip(canvas16, canvas16, 0);
  if (!canvas8.empty()) cv::flip(canvas8, canvas8, 0);
}

}  // namespace grabstudio

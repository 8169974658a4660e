// The CPU-side surface an image window composes into before one pixel
// transfer: a window-sized 8-bit and 16-bit image with the shown image's
// channels, the channel-extraction work images, and the pixel grid and
// pixel-value texts drawn at the large zooms.
#pragma once

#include <opencv2/core.hpp>

#include "image_view_state.h"

namespace grabstudio {

struct ImageBuffer;

// One text level: the font scales, line type and cell size in window pixels.
struct CanvasFont {
  double hscale, vscale;
  int lineType;
  double positionScale;
  int CellSize() const { return static_cast<int>(128 * positionScale); }
};
const CanvasFont& CanvasFontOf(int level);

// The zooms that carry pixel values, by text level (0, 1, 2); -1 for none.
int TextLevelForZoom(double zoom);

class DisplayCanvas {
 public:
  void Allocate(int width, int height, int channels);
  void Clear();
  void ShiftUp(int bits);
  void ExtractBitWindow(int lsb);
  // The image to draw for the display depth (8 or 16); null for other depths.
  const cv::Mat* PrepareForDisplay(int depth);
  void DrawGrid(int depth, int x0, int y0, int x1, int y1);
  // Coordinates and values of the pixels of `image` (x0, y0)-(x1, y1) shown in
  // the window region, into the canvas of `depth`.
  void DrawPixelTexts(const ImageBuffer* source, int depth, int dataFormat, int borderCode,
                      bool converted, IRegion image, IRegion window);
  cv::Scalar GetTextColour(int depth, int channels, const double p[4], int format) const;
  // The cell origin and end of a (partly visible) strip.
  static IRegion CellOrigin(int borderCode, IRegion window, int cell);
  void Flip();

  cv::Mat canvas16, canvas8;
  cv::Mat work8c3, work16c3, work8c1, work16c1;
  int textLevel = 1;
  int composedFormat = 0;
  cv::Mat& ForDepth(int depth) { return depth == 8 ? canvas8 : canvas16; }

  static inline const cv::Scalar background8{85, 85, 85, 85},
      background16{21845, 21845, 21845, 21845};
  static inline const cv::Scalar black8{0, 0, 0, 0}, white8{255, 255, 255, 255};
  static inline const cv::Scalar black16{0, 0, 0, 0}, white16{65535, 65535, 65535, 65535};
};

}  // namespace grabstudio

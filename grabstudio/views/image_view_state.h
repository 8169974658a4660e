// What an image window shows of its image: zoom, the image rectangle in window
// pixels, the marker and the display and number formats, with the mappings
// between window and image pixels and the zoom steps. Both image windows and
// the view use these; nothing here touches a window.
#pragma once

namespace grabstudio {

struct IPoint {
  int x = 0, y = 0;
  bool operator==(const IPoint&) const = default;
};
struct DPoint {
  double x = 0, y = 0;
};
struct DRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
};
struct IRegion {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Display formats of the image windows.
enum DisplayFormat : int {
  kShowRgb = 0,
  kShowBlue,
  kShowGreen,
  kShowRed,
  kShowClear,
  kShowChannel0,
  kShowChannel1,
  kShowChannel2,
  kShowChannel3,
  kShowYCrCb,
  kShowY,
  kShowCr,
  kShowCb,
  kShowYCrCbToRgb,
};
inline bool IsQuadChannelFormat(int format) {
  return format >= kShowChannel0 && format <= kShowChannel3;
}
inline bool IsYCrCbFormat(int format) { return format >= kShowYCrCb && format <= kShowYCrCbToRgb; }
// Number formats of the pixel-value overlay.
enum DataFormat : int { kDecimal = 0, kHexadecimal = 1, kNoValues = 2 };

inline constexpr double kMaxZoom = 384.0;
inline constexpr double kMinZoom = 1.0 / 384.0;
// The zoom steps of the wheel and of the Zoom In / Zoom Out commands.
double ZoomStepUp(double zoom);
double ZoomStepDown(double zoom);

struct ImageViewState {
  double zoom = 1.0;
  double previousZoom = 1.0;
  IPoint marker;
  DRect imageRect;
  IPoint panLast;
  int panning = 0;
  int dataFormat = kDecimal;
  int displayFormat = kShowRgb;

  // After the images were rebuilt: a three-channel image has no clear
  // channel to show, and basic mode shows a mono image only as it is.
  void FitDisplayFormat(int channels, bool basicMode);

  // The image shown is W x H; the client area cw x ch.
  IPoint MapToImage(int W, int H, double px, double py) const;
  IPoint MapToImageClamped(int W, int H, double px, double py) const;
  IPoint MapPointToImage(int W, int H, int px, int py) const;
  IPoint WindowToImagePixel(int W, int H, int px, int py) const;
  // False when the image is narrower or lower than 2 pixels.
  bool ImageToWindow(int W, int H, double x, double y, DPoint& out) const;
  DPoint ImageToRoiOffset(int W, int H, double x, double y) const;
  bool IsImageVisible(int cw, int ch) const;
  bool IsImageInside(int cw, int ch) const;
  // The whole and partly visible pixels (first and last window positions).
  void GetVisiblePixelRange(int cw, int ch, IPoint& first, IPoint& last, DPoint& exactFirst,
                            DPoint& exactLast) const;
  // Zoom 1 with the image centred in (or at the origin of) a canvas of cw x ch;
  // the marker goes to the canvas centre when `recentre` is set. Without it
  // the image keeps its top-left corner unless its size changed.
  void ResetZoom(int W, int H, int cw, int ch, bool recentre);
  // The image rectangle is W x H at the current zoom (the one mapping rule
  // that drawing, scroll bars, marker, rulers and pixel values share).
  bool RectFitsImage(int W, int H) const;
  // Rescales the image rectangle from the previous zoom about (cx, cy).
  void ApplyZoom(double cx, double cy);
  void ApplyZoomAboutMarker() { ApplyZoom(marker.x, marker.y); }
  // After a zoom to fit: the filled axis touches the window edge, the other is centred.
  void AlignToRect(int left, int top, int right, int bottom);
  // Moves the image so that pixel (x, y) lies centred under the marker.
  void CenterOnImagePoint(int W, int H, int x, int y);
  void Pan(int dx, int dy);
  bool RectIsZero() const;
};

// Zoom Fit: the largest zoom at which W x H fits into w x h, within the zoom limits.
double FitZoom(int W, int H, int w, int h);
// The zoom at which "Zoom Fit" shows as checked, for a client of cw x ch; 0
// without an image.
double ClientFitZoom(int W, int H, int cw, int ch);

// Scroll ranges and positions of one axis: the bar's maximum (0 when the
// zoomed image fits) and the position of the image's leading edge.
struct ScrollAxis {
  int maximum = 0;
  int position = 0;
};
ScrollAxis ScrollFor(int size, double zoom, int client, double leadingEdge);

}  // namespace grabstudio

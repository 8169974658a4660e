/*
 * Builds one paint of the image window. ComposeCanvas splits the visible area into strips, has the
 * visible Bayer area demosaiced into the colour image or one channel or a YCrCb version written to
 * the converted image, and then scales each strip onto the canvas. Bit adjustment, grid and
 * numbers, and the flip follow in that order, each working on what the step before left on the
 * canvas. The steps take the image lock one at a time; ExtractQuadChannel and ConvertToYCrCb run
 * with it already held and must not take it, because std::mutex is not recursive.
 */
#include "composition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "image_buffer.h"
#include "imagekit/bayer.h"

namespace grabstudio {

namespace {

// The header is tested as well because the scaling and the YCrCb conversion reach the pixels
// through header->image.
bool Allocated(const ImageBuffer* image) {
  return image && !IsImageBufferEmpty(image) && image->header;
}

// Right and bottom are exclusive, so they may equal the limits. Empty and inverted regions fail.
// In an image 640 wide, the strip after the last column is 640 to 641 and is rejected.
bool Valid(const IRegion& r, int maxX, int maxY) {
  return r.left < r.right && r.top < r.bottom && r.left >= 0 && r.top >= 0 && r.right <= maxX &&
         r.bottom <= maxY;
}

// The block of whole pixels and the eight strips of partly visible ones
// around it: image region, window region and the border code of its texts.
struct Strip {
  IRegion image, window;
  // 0 is the whole block, 1 left, 2 right, 3 top, 4 bottom, 5 top left, 6 bottom left, 7 top right
  // and 8 bottom right. DisplayCanvas::CellOrigin switches on the same codes, so both must change
  // together.
  int border;
};

// The block of whole pixels is the first element even when it is empty; callers depend on
// strips.front() being it.
std::vector<Strip> VisibleStrips(const ImageViewState& view, int W, int H, int cw, int ch) {
  IPoint first, last;
  DPoint exactFirst, exactLast;
  view.GetVisiblePixelRange(cw, ch, first, last, exactFirst, exactLast);
  IPoint a = view.MapToImage(W, H, exactFirst.x, exactFirst.y);
  IPoint b = view.MapToImage(W, H, exactLast.x, exactLast.y);
  const int x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
  std::vector<Strip> strips{{{x0, y0, x1, y1}, {first.x, first.y, last.x, last.y}, 0}};
  // The strips reach the client's far edges (cw, ch): a pixel that ends there
  // is wholly visible and is drawn.
  if (!view.IsImageInside(cw, ch)) {
    // Each strip is one image pixel thick and is built without looking at the image's edges. With
    // x0 = 0 the left strip covers column -1, so callers must filter the strips with Valid before
    // using them.
    const Strip around[] = {
        {{x0, y0 - 1, x1, y0}, {first.x, 0, last.x, first.y}, 3},
        {{x0, y1, x1, y1 + 1}, {first.x, last.y, last.x, ch}, 4},
        {{x0 - 1, y0, x0, y1}, {0, first.y, first.x, last.y}, 1},
        {{x1, y0, x1 + 1, y1}, {last.x, first.y, cw, last.y}, 2},
        {{x0 - 1, y0 - 1, x0, y0}, {0, 0, first.x, first.y}, 5},
        {{x1, y0 - 1, x1 + 1, y0}, {last.x, 0, cw, first.y}, 7},
        {{x0 - 1, y1, x0, y1 + 1}, {0, last.y, first.x, ch}, 6},
        {{x1, y1, x1 + 1, y1 + 1}, {last.x, last.y, cw, ch}, 8},
    };
    strips.insert(strips.end(), std::begin(around), std::end(around));
  }
  return strips;
}

// Refreshes only the part of the derived image that this paint needs, except for a quad channel,
// which is extracted over the whole frame. Nothing is done unless the colour image is allocated
// and a Bayer pattern is set, and that includes the quad channels.
void DemosaicVisibleArea(const CompositionSources& s, int displayFormat, IRegion r) {
  if (!Allocated(s.colour) || !s.bayerEnabled || s.bayerPattern == 0) return;
  std::lock_guard guard(*s.lock);
  if (IsQuadChannelFormat(displayFormat)) {
    ExtractQuadChannel(s.raw, s.converted, displayFormat);
    return;
  }
  const int code = imagekit::BayerCodeForPattern(s.bayerPattern);
  if (!code) return;
  // The area grows by 2 pixels to take in the partly visible ones and their neighbours. Its origin
  // is rounded down to even coordinates because a Bayer pattern repeats every 2 pixels, and an odd
  // start would swap the colours. For example, r.left = 7 gives 5 and then 4.
  int x0 = std::max(r.left - 2, 0) & ~1, y0 = std::max(r.top - 2, 0) & ~1;
  int x1 = std::min(r.right + 2, s.raw->width), y1 = std::min(r.bottom + 2, s.raw->height);
  if (x1 <= x0 || y1 <= y0) return;
  SetImageBufferRoi(s.raw, x0, y0, x1 - x0, y1 - y0);
  SetImageBufferRoi(s.colour, x0, y0, x1 - x0, y1 - y0);
  ConvertImageBuffer(s.raw, s.colour, code);
  SetImageBufferRoi(s.raw, 0, 0, 0, 0);
  SetImageBufferRoi(s.colour, 0, 0, 0, 0);
}

// Only the upper bounds are checked here; the caller must have passed both regions through Valid,
// since a negative origin would make the cv::Rect leave the image. On a mismatch of depth,
// channels or size the strip is skipped and keeps the background.
void ScaleRegionToCanvas(DisplayCanvas& canvas, const CompositionSources& s, int displayFormat,
                         IRegion from, IRegion to) {
  std::lock_guard guard(*s.lock);
  ImageBuffer* shown = DisplaySource(s, displayFormat);
  if (!Allocated(shown)) return;
  ImageBuffer* source = ComposedImage(s, displayFormat);
  // The canvas is chosen by the depth of the display source, while the pixels may come from the
  // colour image, so the two are compared below before any copy.
  cv::Mat& target = canvas.ForDepth(shown->bits);
  if (shown->bits != 8 && shown->bits != 16) return;
  if (target.empty() || source->channels != target.channels() || source->bits != shown->bits)
    return;
  if (to.right > target.cols || to.bottom > target.rows || from.right > source->width ||
      from.bottom > source->height)
    return;
  cv::Mat src = source->header->image(
      cv::Rect(from.left, from.top, from.right - from.left, from.bottom - from.top));
  cv::Mat dst = target(cv::Rect(to.left, to.top, to.right - to.left, to.bottom - to.top));
  // INTER_AREA averages when shrinking and acts much like nearest neighbour when enlarging, so
  // magnified pixels stay distinct blocks. Large images take the cheaper nearest neighbour.
  cv::resize(src, dst, dst.size(), 0, 0, source->isLarge ? cv::INTER_NEAREST : cv::INTER_AREA);
}

void DrawPixelValues(DisplayCanvas& canvas, const ImageViewState& view, const CompositionSources& s,
                     const std::vector<Strip>& strips, int W, int H, int cw, int ch) {
  const int level = TextLevelForZoom(view.zoom);
  if (level < 0) return;
  // Must be set before the grid and the texts are drawn, as both take their cell size from it.
  canvas.textLevel = level;
  const int depth = DisplayDepth(s);
  // The grid from the partly visible pixel before the first whole one to the
  // end of the one after the last.
  const IRegion& block = strips.front().window;
  const IRegion& pixels = strips.front().image;
  const int cell = static_cast<int>(view.zoom);
  // The grid starts a whole cell outside the block, so its lines stay in step with the pixels. At
  // zoom 96 with the block starting at 40, it starts at -56 and OpenCV clips the part off the
  // canvas. Where the image ends, the grid ends with it.
  int gx0 = pixels.left > 0 ? block.left - cell : block.left,
      gy0 = pixels.top > 0 ? block.top - cell : block.top;
  int gx1 = pixels.right < W ? block.right + cell : block.right,
      gy1 = pixels.bottom < H ? block.bottom + cell : block.bottom;
  canvas.DrawGrid(depth, gx0, gy0, gx1, gy1);
  std::lock_guard guard(*s.lock);
  // The numbers come from the display source and not from the composed image: outside the channel
  // and YCrCb formats, a Bayer frame shows its raw samples rather than demosaiced colours.
  const ImageBuffer* source = DisplaySource(s, view.displayFormat);
  const bool converted = HasConvertedImage(s, view.displayFormat);
  for (const Strip& strip : strips) {
    if (!(Valid(strip.image, W, H) && Valid(strip.window, cw, ch))) continue;
    canvas.DrawPixelTexts(source, depth, view.dataFormat, strip.border, converted, strip.image,
                          strip.window);
  }
}

}  // namespace

bool HasConvertedImage(const CompositionSources& s, int displayFormat) {
  return IsYCrCbFormat(displayFormat) && Allocated(s.converted) && s.converted->channels != 1;
}

// For a quad-channel format this returns the converted image even if it is null or not allocated,
// so callers have to test the result.
ImageBuffer* DisplaySource(const CompositionSources& s, int displayFormat) {
  if (IsQuadChannelFormat(displayFormat) || HasConvertedImage(s, displayFormat)) return s.converted;
  return s.raw;
}

ImageBuffer* ComposedImage(const CompositionSources& s, int displayFormat) {
  if (s.bayerEnabled && !IsQuadChannelFormat(displayFormat) && Allocated(s.colour)) return s.colour;
  return DisplaySource(s, displayFormat);
}

// The shift is 16 minus the bits per sample, which moves the top sample bit to bit 15. Codes 10,
// 30 and 40 hold 10-bit samples, so 1023 becomes 1023 << 6 = 65472.
int AdaptiveShift(int pixelBits, int sourceChannels) {
  switch (pixelBits) {
    case 10:
    case 30:
    case 40:
      return 6;
    case 12:
    case 36:
      return 4;
    case 14:
    case 42:
    case 56:
      return 2;
    // Three 16-bit channels, or four 12-bit ones.
    case 48:
      return sourceChannels == 3 ? 0 : 4;
    default:
      return 0;
  }
}

int SampleMaximum(int pixelBits, int imageType) {
  switch (pixelBits) {
    case 8:
    case 24:
    case 32:
      return 255;
    case 10:
    case 30:
    case 40:
      return 1023;
    case 12:
    case 36:
      return 4095;
    case 14:
    case 42:
    case 56:
      return 16383;
    case 48:
      // Code 48 is ambiguous, as in AdaptiveShift, but here the image type decides between 16-bit
      // and 12-bit samples, not the channel count.
      return imageType == 1 || imageType == 3 ? 65535 : 4095;
    case 16:
    case 64:
      return 65535;
    default:
      return 256;
  }
}

int DisplayDepth(const CompositionSources& s) {
  if (!s.raw) return 8;
  return s.eightBitWindow && s.raw->bits == 16 ? 8 : s.raw->bits;
}

void ExtractQuadChannel(const ImageBuffer* raw, ImageBuffer* converted, int displayFormat) {
  if (!Allocated(raw) || !Allocated(converted) || raw->channels != 1 ||
      !IsQuadChannelFormat(displayFormat))
    return;
  // The low bit of q picks the column within the 2 x 2 cell and the high bit the row. For q = 2,
  // dx is 0 and dy is 1, so output pixel (3, 5) comes from raw pixel (6, 11).
  const int q = displayFormat - kShowChannel0, dx = q & 1, dy = q >> 1;
  // Halving drops an odd last column or row, and taking the smaller size keeps reads and writes
  // inside both buffers.
  const int w = std::min(raw->width / 2, converted->width),
            h = std::min(raw->height / 2, converted->height);
  const int bytes = raw->bits == 16 ? 2 : 1;
  if (converted->bits != raw->bits) return;
  for (int y = 0; y < h; ++y) {
    const uint8_t* from = raw->data + static_cast<size_t>(2 * y + dy) * raw->stride;
    uint8_t* to = converted->data + static_cast<size_t>(y) * converted->stride;
    for (int x = 0; x < w; ++x) std::memcpy(to + x * bytes, from + (2 * x + dx) * bytes, bytes);
  }
}

void ConvertToYCrCb(const ImageBuffer* raw, ImageBuffer* converted, int pixelBits, int imageType,
                    int displayFormat) {
  if (!Allocated(raw) || !Allocated(converted) || raw->channels != converted->channels ||
      raw->bits != converted->bits || raw->width != converted->width ||
      raw->height != converted->height)
    return;
  // An 8-bit three-channel frame takes the vision library's conversion. The
  // library centres 16-bit chroma at 32768 whatever the samples' bits, so a
  // deep three-channel frame takes the equations below, as a four-channel one.
  if (raw->channels == 3 && raw->bits == 8) {
    cv::cvtColor(raw->header->image, converted->header->image, cv::COLOR_BGR2YCrCb);
    return;
  }
  if (raw->channels != 3 && raw->channels != 4) return;
  const int step = raw->channels;
  // JFIF full range; deep frames keep their chroma offset at half their range
  // so that neither chroma half is clipped.
  const double max = raw->bits == 8 ? 255 : SampleMaximum(pixelBits, imageType);
  // For 12-bit samples max is 4095 and the offset 2048; for 14-bit ones they are 16383 and 8192.
  const double offset = raw->bits == 8 ? 128 : std::floor((max + 1) / 2);
  // Clamping has to come before the cast to T, because converting an out-of-range double to an
  // integer is undefined. Pure 8-bit red gives Cr = 127.5 + 128 = 255.5, stored as 255.
  auto clamp = [&](double v) { return std::clamp(std::trunc(v), 0.0, max); };
  // A three-channel frame's converted image stays YCrCb in format 13.
  const bool back = displayFormat == kShowYCrCbToRgb && step == 4;
  // The argument only carries the sample type. The stride counts bytes, so rows are found before
  // the cast, while step counts samples.
  auto run = [&](auto sample) {
    using T = decltype(sample);
    for (int y = 0; y < raw->height; ++y) {
      const T* p = reinterpret_cast<const T*>(raw->data + static_cast<size_t>(y) * raw->stride);
      T* q = reinterpret_cast<T*>(converted->data + static_cast<size_t>(y) * converted->stride);
      for (int x = 0; x < raw->width; ++x, p += step, q += step) {
        const double B = p[0], G = p[1], R = p[2];
        double Y = clamp(0.299 * R + 0.587 * G + 0.114 * B);
        double Cr = clamp(0.5 * R - 0.41869 * G - 0.08131 * B + offset);
        double Cb = clamp(-0.16874 * R - 0.33126 * G + 0.5 * B + offset);
        // The way back starts from the truncated values, so it shows the conversion's loss. Red
        // 255 gives Y 76, Cr 255 and Cb 84, which return as red 254, green 0 and blue 0.
        if (back) {
          const double r = clamp(Y + 1.402 * (Cr - offset));
          const double g = clamp(Y - 0.34414 * (Cb - offset) - 0.71414 * (Cr - offset));
          const double b = clamp(Y + 1.772 * (Cb - offset));
          q[0] = static_cast<T>(b), q[1] = static_cast<T>(g), q[2] = static_cast<T>(r);
        } else {
          q[0] = static_cast<T>(Y), q[1] = static_cast<T>(Cr), q[2] = static_cast<T>(Cb);
        }
        if (step == 4) q[3] = p[3];
      }
    }
  };
  if (raw->bits == 8)
    run(uint8_t{});
  else
    run(uint16_t{});
}

void ComposeCanvas(DisplayCanvas& canvas, const ImageViewState& view, const CompositionSources& s,
                   int cw, int ch) {
  // Set before the early return, since the grid, the text colours and PrepareForDisplay all read
  // it from the canvas.
  canvas.composedFormat = view.displayFormat;
  ImageBuffer* shown = DisplaySource(s, view.displayFormat);
  if (!Allocated(shown)) return;
  const int W = shown->width, H = shown->height;
  const std::vector<Strip> strips = VisibleStrips(view, W, H, cw, ch);
  const Strip& block = strips.front();
  auto shows = [&](const Strip& strip) { return Valid(strip.image, W, H) && Valid(strip.window, cw, ch); };
  // A cell larger than the client's extent on an axis leaves no whole pixel
  // there: the block is empty, and the partly visible pixels around it are
  // still drawn (the demosaiced area reaches 2 pixels beyond the block).
  const bool anyShown = std::any_of(strips.begin(), strips.end(), shows);
  if (anyShown) {
    // The derived images must be complete before the loop below scales from them.
    DemosaicVisibleArea(s, view.displayFormat, block.image);
    if (HasConvertedImage(s, view.displayFormat)) {
      std::lock_guard guard(*s.lock);
      ConvertToYCrCb(s.raw, s.converted, s.pixelBits, s.imageType, view.displayFormat);
    }
    for (const Strip& strip : strips)
      if (shows(strip)) ScaleRegionToCanvas(canvas, s, view.displayFormat, strip.image, strip.window);
  }
  // The adjustment comes after the scaling and before the texts: a later shift would alter the
  // grid and text colours, and the text contrast is judged on the adjusted pixels.
  if (s.adaptive) {
    canvas.ShiftUp(AdaptiveShift(s.pixelBits, shown->channels));
  } else if (s.eightBitWindow) {
    canvas.ExtractBitWindow(s.bitRangeLsb);
  }
  if (view.dataFormat != kNoValues && anyShown) DrawPixelValues(canvas, view, s, strips, W, H, cw, ch);
  // Has to be last, because every step above takes row 0 as the top of the client.
  canvas.Flip();
}

}  // namespace grabstudio

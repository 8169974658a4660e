/*
 * Turns a placement (scale and offsets) into the image pixels a view shows, then fills and
 * annotates a buffer of the view's size. visibleRegion finds the whole pixels, and gridRegion adds
 * the cut ones. renderVisibleRegion, convertToDisplay and drawPixelGrid build on each other in
 * that order, since the grid picks its text colour from the 8-bit picture. collectGridValues needs
 * the same placement and format as drawPixelGrid, which matches samples to cells by position
 * alone.
 */
#include "ViewRaster.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "ImageProcessing.h"

// The smaller ratio is the scale, so the image fits along both axes. A 400 x 200 image in an 800 x
// 600 view has ratios 2 and 3: scale 2, offsets 0 and (600 - 200 * 2) / 2 = 100. The image sizes
// are divisors and must not be 0.
ZoomFit zoomFitPlacement(int w, int h, int iw, int ih) {
  const double rx = static_cast<double>(w) / iw, ry = static_cast<double>(h) / ih;
  if (rx > ry) return {ry, (w - iw * ry) / 2, 0};
  return {rx, 0, (h - ih * rx) / 2};
}

VisibleRegion visibleRegion(const ViewPlacement& p) {
  const double s = p.scale;
  VisibleRegion v;
  // Rounds inwards so that cut pixels stay out. With scale 32, offset -50, 10 pixels and a view of
  // 200, the first is ceil(50 / 32) = 2, at 2 * 32 - 50 = 14; the image would end at 270, so the
  // range ends before pixel 250 / 32 = 7, at 14 + 5 * 32 = 174.
  auto axis = [s](double offset, int size, int view, int* a0, int* a1, int* v0, int* v1) {
    *a0 = offset < 0 ? static_cast<int>(std::ceil(-offset / s)) : 0;
    *v0 = static_cast<int>(*a0 * s + offset);
    *a1 = size * s + offset > view ? static_cast<int>((view - offset) / s) : size;
    *v1 = static_cast<int>((*a1 - *a0) * s) + *v0;
  };
  axis(p.offsetX, p.imageWidth, p.viewWidth, &v.c0, &v.c1, &v.x0, &v.x1);
  axis(p.offsetY, p.imageHeight, p.viewHeight, &v.r0, &v.r1, &v.y0, &v.y1);
  // An empty range passes here but not in valid: scale 128, offset -50 and a view of 100 give 1 as
  // both start and end.
  v.bounded = v.c0 >= 0 && v.r0 >= 0 && v.c0 <= v.c1 && v.r0 <= v.r1 && v.c1 <= p.imageWidth &&
              v.r1 <= p.imageHeight && v.x0 >= 0 && v.y0 >= 0 && v.x0 <= v.x1 && v.y0 <= v.y1 &&
              v.x1 <= p.viewWidth && v.y1 <= p.viewHeight;
  v.valid = v.bounded && v.c0 < v.c1 && v.r0 < v.r1 && v.x0 < v.x1 && v.y0 < v.y1;
  return v;
}

// Positions may leave the view: pixels 2 to 7 at 14 to 174 become 1 to 8 at -18 to 206 with scale
// 32. The step is the scale cut to an integer, exact for the grid scales, which both callers here
// check first.
VisibleRegion gridRegion(const ViewPlacement& p) {
  VisibleRegion v = visibleRegion(p);
  const int s = static_cast<int>(p.scale);
  if (v.c0 >= 1) {
    --v.c0;
    v.x0 -= s;
  }
  if (v.r0 >= 1) {
    --v.r0;
    v.y0 -= s;
  }
  if (v.c1 < p.imageWidth) {
    ++v.c1;
    v.x1 += s;
  }
  if (v.r1 < p.imageHeight) {
    ++v.r1;
    v.y1 += s;
  }
  return v;
}

bool showsPixelGrid(double s, int valueFormat) {
  return (s == 32 || s == 64 || s == 96 || s == 128) && valueFormat != 2;
}

void renderVisibleRegion(ImageBuffer* plane, ImageBuffer* zoom, const ViewPlacement& p,
                         int interpolation) {
  // Without a whole pixel in view (a view smaller than one magnified pixel)
  // the partly visible ones are drawn all the same.
  const VisibleRegion v = visibleRegion(p);
  if (!v.bounded || plane->width < v.c1 || plane->height < v.r1) return;
  if (p.scale > 1) interpolation = cv::INTER_AREA;
  // Clips both rectangles and skips empty ones, so the strips below need no test for the image's
  // last row and column or for a strip without width.
  auto blit = [&](cv::Rect from, cv::Rect to) {
    from &= cv::Rect(0, 0, plane->width, plane->height);
    to &= cv::Rect(0, 0, zoom->width, zoom->height);
    if (from.area() <= 0 || to.area() <= 0) return;
    setImageBufferROI(plane, from);
    setImageBufferROI(zoom, to);
    resizeImageBuffer(plane, zoom, interpolation);
  };
  const int cw = v.c1 - v.c0, rh = v.r1 - v.r0, xw = v.x1 - v.x0, yh = v.y1 - v.y0;
  const int vw = p.viewWidth, vh = p.viewHeight;
  blit({v.c0, v.r0, cw, rh}, {v.x0, v.y0, xw, yh});
  // Partly visible pixels around the whole ones.
  if (v.r0 > 0) blit({v.c0, v.r0 - 1, cw, 1}, {v.x0, 0, xw, v.y0});
  // The cut pixel is stretched over what the view has left, such as 200 - 174 = 26 view pixels,
  // instead of being cropped.
  blit({v.c0, v.r1, cw, 1}, {v.x0, v.y1, xw, vh - v.y1});
  if (v.c0 > 0) blit({v.c0 - 1, v.r0, 1, rh}, {0, v.y0, v.x0, yh});
  blit({v.c1, v.r0, 1, rh}, {v.x1, v.y0, vw - v.x1, yh});
  if (v.r0 > 0 && v.c0 > 0) blit({v.c0 - 1, v.r0 - 1, 1, 1}, {0, 0, v.x0, v.y0});
  if (v.r0 > 0) blit({v.c1, v.r0 - 1, 1, 1}, {v.x1, 0, vw - v.x1, v.y0});
  if (v.c0 > 0) blit({v.c0 - 1, v.r1, 1, 1}, {0, v.y1, v.x0, vh - v.y1});
  blit({v.c1, v.r1, 1, 1}, {v.x1, v.y1, vw - v.x1, vh - v.y1});
  // The blits leave their rectangles set on both buffers, so these are replaced before the caller
  // uses the buffers again.
  setImageBufferROI(plane, {});
  setImageBufferROI(zoom, {});
}

void convertToDisplay(const ImageBuffer* zoom, ImageBuffer* out, int shift, int pick) {
  // A view of no size (a hidden view) has nothing to convert.
  if (isImageBufferEmpty(zoom) || isImageBufferEmpty(out) || zoom->width != out->width ||
      zoom->height != out->height || out->width == 0 || out->height == 0)
    return;
  const int in = zoom->channels, outChannels = out->channels;
  const bool picked = pick >= 1 && pick <= 4 && in > 1;
  if (zoom->depth == 8) {
    if (in == 1) {
      copyImageBuffer(zoom, out);
    } else if (picked) {
      // The channel selection is written into the caller's const buffer for the length of the
      // copy, so nothing else may use zoom meanwhile.
      ImageBuffer* source = const_cast<ImageBuffer*>(zoom);
      setImageBufferCOI(source, pick);
      copyImageBuffer(source, out);
      setImageBufferCOI(source, 0);
    } else {
      convertImageBufferColor(zoom, out, in == 3 ? kColorBgr2Rgb : kColorBgra2Rgb, 8, 0);
    }
    return;
  }
  // Brings the shift into 0 to 31, negative ones included: -1 becomes 31. From 16 on, the samples
  // come out as 0.
  shift = ((shift % 32) + 32) % 32;
  const size_t pixels = static_cast<size_t>(out->width) * out->height;
  const auto* from = reinterpret_cast<const uint16_t*>(zoom->data);
  for (size_t i = 0; i < pixels; ++i) {
    // Pixels are counted through without regard to step, so this loop relies on rows that follow
    // each other without padding.
    const uint16_t* px = from + i * in;
    uint8_t* to = out->data + i * outChannels;
    if (outChannels == 1) {
      to[0] = static_cast<uint8_t>(px[picked ? pick - 1 : 0] >> shift);
    } else {
      to[0] = static_cast<uint8_t>(px[2] >> shift);
      to[1] = static_cast<uint8_t>(px[1] >> shift);
      to[2] = static_cast<uint8_t>(px[0] >> shift);
    }
  }
}

void drawPixelGrid(ImageBuffer* out, const ViewPlacement& p, int valueFormat, int channels,
                   const std::vector<std::array<double, 4>>& values) {
  const double s = p.scale;
  if (isImageBufferEmpty(out) || !showsPixelGrid(s, valueFormat)) return;
  const VisibleRegion v = gridRegion(p);
  if (!v.valid) return;
  cv::Mat canvas = out->header->image;
  const bool colour = out->channels == 3;
  const cv::Scalar green = colour ? cv::Scalar(0, 255, 0) : cv::Scalar(0);
  // The end is included to draw the closing line of the last cell.
  for (int x = v.x0; x <= v.x1; x += static_cast<int>(s))
    cv::line(canvas, {x, v.y0}, {x, v.y1}, green, 1, cv::LINE_8);
  for (int y = v.y0; y <= v.y1; y += static_cast<int>(s))
    cv::line(canvas, {v.x0, y}, {v.x1, y}, green, 1, cv::LINE_8);
  const double f = s / 128;
  // The value texts' font of each grid scale (italic simplex).
  static constexpr TextFont kFonts[] = {{16, 0.8, 0.1, 1, 8}, {16, 0.56, 0.07, 1, 8},
                                        {16, 0.4, 0.05, 1, 12}, {16, 0.3, 0.03, 1, 12}};
  const TextFont& font = kFonts[s == 128 ? 0 : s == 96 ? 1 : s == 64 ? 2 : 3];
  const char* number = valueFormat == 0 ? "%d" : "%x";
  // Without exactly one entry per cell the samples can't be matched, and the grid stays without
  // texts.
  if (values.size() != static_cast<size_t>(v.r1 - v.r0) * (v.c1 - v.c0)) return;
  auto next = values.begin();
  for (int r = v.r0; r < v.r1; ++r) {
    for (int c = v.c0; c < v.c1; ++c) {
      const int left = v.x0 + static_cast<int>((c - v.c0) * s),
                top = v.y0 + static_cast<int>((r - v.r0) * s);
      const int centreY = top + static_cast<int>(s / 2);
      // The centre of a cut cell can lie outside the picture: at scale 32 a cell starting at -18
      // has its centre at -2, which is read at 0.
      const cv::Point centre(std::clamp(left + static_cast<int>(s / 2), 0, canvas.cols - 1),
                             std::clamp(centreY, 0, canvas.rows - 1));
      double luma = 0;
      if (colour) {
        const cv::Vec3b rgb = canvas.at<cv::Vec3b>(centre);
        luma = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
      } else {
        luma = canvas.at<uint8_t>(centre);
      }
      const cv::Scalar ink = luma <= 127 ? cv::Scalar::all(255) : cv::Scalar::all(0);
      auto put = [&](const QString& text, int x, int y) {
        putImageBufferText(out, text.toStdString(), x, y, font, ink);
      };
      put(QString::asprintf("(%d, %d)", c, r), left + static_cast<int>(10 * f),
          top + static_cast<int>(25 * f));
      const auto samples = *next++;
      const int x = left + static_cast<int>(15 * f);
      auto value = [&](const char* label, int channel) {
        return QString::fromLatin1(label) +
               QString::asprintf(number, static_cast<int>(samples[channel]));
      };
      if (channels == 1) {
        put(QString::asprintf(number, static_cast<int>(samples[0])), x, centreY);
      } else if (channels == 3) {
        // Samples are stored blue first, so red is channel 2. Other channel counts than 1, 3 and 4
        // get the coordinates only.
        put(value("R:  ", 2), x, centreY);
        put(value("G:  ", 1), x, centreY + static_cast<int>(20 * f));
        put(value("B:  ", 0), x, centreY + static_cast<int>(40 * f));
      } else if (channels == 4) {
        put(value("R:  ", 2), x, centreY - static_cast<int>(5 * f));
        put(value("G:  ", 1), x, centreY + static_cast<int>(15 * f));
        put(value("B:  ", 0), x, centreY + static_cast<int>(35 * f));
        put(value("C:  ", 3), x, centreY + static_cast<int>(55 * f));
      }
    }
  }
}

// Walks gridRegion row by row as drawPixelGrid does, which keeps the samples in step with the
// cells. When it returns false, values is empty and channels is 0.
bool collectGridValues(const ImageBuffer* source, const ViewPlacement& p, int valueFormat,
                       std::vector<std::array<double, 4>>& values, int* channels) {
  values.clear();
  *channels = 0;
  if (!showsPixelGrid(p.scale, valueFormat)) return false;
  const VisibleRegion v = gridRegion(p);
  if (!v.valid || isImageBufferEmpty(source) || v.r1 > source->height || v.c1 > source->width)
    return false;
  *channels = source->channels;
  values.reserve(static_cast<size_t>(v.r1 - v.r0) * (v.c1 - v.c0));
  for (int r = v.r0; r < v.r1; ++r)
    for (int c = v.c0; c < v.c1; ++c) values.push_back(getImageBufferPixel(source, r, c));
  return true;
}

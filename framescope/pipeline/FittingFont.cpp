/*
 * Shrinks a font pixel by pixel until the caller's test holds; a start of 6 pixels or less is not
 * tested.
 */
#include "FittingFont.h"

#include <QFontInfo>
#include <algorithm>

QFont fittingFont(QFont font, const std::function<bool(const QFont&)>& fits) {
  constexpr int kSmallestPixels = 6;
  const int start = QFontInfo(font).pixelSize();
  for (int pixels = start; pixels > kSmallestPixels; --pixels) {
    font.setPixelSize(pixels);
    if (fits(font)) return font;
  }
  font.setPixelSize(std::min(start, kSmallestPixels));
  return font;
}

/*
 * Turns a frame's bit depth and pixel type, together with the stored save settings, into the state
 * of the format, bit-range and image-type controls. The adapting function picks a format entry and
 * takes the matching bit window from the same function that serves a later format change. The
 * chosen entry and window then become a stretch flag and a bit shift. Separate helpers settle file
 * extensions and sequence counts.
 */
#include "SaveChoices.h"

#include <algorithm>

DepthChoice adaptToImageFormat(int depth, int pixelType, bool debugMode, SaveSettings& settings) {
  DepthChoice c;
  c.highestBit = depth - 1;
  if (depth == 8) {
    // An 8-bit source offers no format choice: the index stays -1 and the window is fixed at bits
    // 0 to 7.
    c.selector = {0, 7, 0, 7, 7};
  } else {
    c.formatEnabled = true;
    if (settings.stretchImage) {
      c.formatIndex = 2;
    } else if (settings.shift > 0) {
      c.formatIndex = 0;
    } else {
      c.formatIndex = 1;
    }
    c.selector = selectorForFormat(c.formatIndex, c.highestBit, c.selector);
    if (c.formatIndex == 0) {
      // The window starts at the stored shift, moved down to end at the highest bit.
      const int low = std::max(0, std::min(settings.shift, c.highestBit - 7));
      // With 12 bits the highest is 11, so a stored shift of 6 is lowered to 4 and the window
      // covers bits 4 to 11.
      c.selector.low = low;
      c.selector.high = low + 7;
    }
  }
  if (pixelType == 1) {
    c.imageTypes = debugMode
                       ? QStringList{"Gray", "Channel 0", "Channel 1", "Channel 2", "Channel 3"}
                       : QStringList{"Gray", "BGGR", "RGGB", "GBRG", "GRBG"};
  } else if (pixelType == 3 || pixelType == 5) {
    c.imageTypes = QStringList{"RGB", "Gray", "RGBC"};
  }
  // For other pixel types the list is empty, so the stored type always becomes 0.
  if (settings.switchType < 0 || settings.switchType >= c.imageTypes.size())
    settings.switchType = 0;
  c.imageTypeIndex = settings.switchType;
  return c;
}

BitWindow selectorForFormat(int formatIndex, int highestBit, const BitWindow& current) {
  switch (formatIndex) {
    case 0:
      return {0, highestBit, 0, 7, highestBit};
    case 1:
      return {0, highestBit, 0, highestBit, highestBit};
    case 2:
      return {0, 15, 0, 15, 15};
    default:
      return current;
  }
}

DepthResult depthResult(int formatIndex, int windowLow, int highestBit) {
  if (formatIndex == 0) return {false, windowLow};
  // Stretching moves the highest bit up to bit 15: a 12-bit source is shifted by 15 - 11 = 4.
  if (formatIndex == 2) return {true, 15 - highestBit};
  return {false, -1};
}

QString imageExtension(int fileType) {
  static const char* const kExtensions[] = {"bmp", "jpg", "png", "tif", "raw", "zqi"};
  return fileType >= 0 && fileType < 6 ? kExtensions[fileType] : "bmp";
}

QString withImageExtension(const QString& name, int fileType) {
  const QString ext = "." + imageExtension(fileType);
  // Only the comparison uses the lower-case copy; a name such as "A.JPEG" is returned as it was
  // given.
  const QString lower = name.toLower();
  if (lower.endsWith(ext) || (ext == ".jpg" && lower.endsWith(".jpeg")) ||
      (ext == ".tif" && lower.endsWith(".tiff")))
    return name;
  return name + ext;
}

int storedSequenceCount(int firstNumber, int count) {
  // The sum is formed in 64 bits so that it cannot overflow: first 2147483640 with count 10 is cut
  // to 7.
  return int64_t{firstNumber} + count > 2147483647 ? 2147483647 - firstNumber : count;
}

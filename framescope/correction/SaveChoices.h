// The pixel-depth, bit-range and image-type choices that the image save and
// image sequence dialogs share, and the file-name rules of the save: the
// widgets show what these give and hand their results to the image saver.
#pragma once

#include <QString>
#include <QStringList>

// The viewer's in-memory save settings that the dialogs read and store.
struct SaveSettings {
  int imageType = 0;  // 0 bmp, 1 jpg, 2 png, 3 tif, 4 raw, 5 zqi
  bool stretchImage = false;
  int shift = 0;
  int switchType = 0;
};

// The bit-range selector: its range, the chosen window and the scale's end.
struct BitWindow {
  int minimum = 0, maximum = 7;
  int low = 0, high = 7;
  int scaleMaximum = 7;
  bool operator==(const BitWindow&) const = default;
};

// Data Format entries: 0 "8 bit", 1 "16 bit", 2 "Stretch to 16 bit".
struct DepthChoice {
  int highestBit = 7;
  bool formatEnabled = false;
  int formatIndex = -1;  // -1: no selection (8-bit sources)
  BitWindow selector;
  QStringList imageTypes;  // empty: the image-type choice is hidden
  int imageTypeIndex = 0;
};

// Adapts the choices to a frame of `depth` significant bits and `pixelType`
// (codes of the raw file); resets settings.switchType when out of range.
DepthChoice adaptToImageFormat(int depth, int pixelType, bool debugMode, SaveSettings& settings);
// The selector after the Data Format entry changed.
BitWindow selectorForFormat(int formatIndex, int highestBit, const BitWindow& current);

struct DepthResult {
  bool stretch = false;
  int bitShift = -1;
};
DepthResult depthResult(int formatIndex, int windowLow, int highestBit);

// Extensions by file-type index, without the dot; "bmp" for unknown indexes.
QString imageExtension(int fileType);
// The name with the file type's extension appended unless it already ends
// with it (".jpeg" and ".tiff" count), compared without regard to case.
QString withImageExtension(const QString& name, int fileType);
// The count the settings keep: first + count never passes 2147483647.
int storedSequenceCount(int firstNumber, int count);

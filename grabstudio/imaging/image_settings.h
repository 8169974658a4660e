// The document's image and camera-link settings that the image layer reads
// and adjusts (the board configuration model holds them).
#pragma once

namespace grabstudio {

struct GeneralSettings {
  int clConfiguration = 0;
  int imageType = 1;
  int pixelBits = 24;
  int scanType = 0;
  int tapNumber = 1;
  int tapGeometryCode = 0;
  int tapArrangement = 1;
  bool bayerEnabled = false;
  int bayerPattern = 0;
  double pixelClockMHz = 80.0;
  bool dataValid = false;
  bool frameValid = true;
  bool lineValidFilter = false;
  bool longDistanceTransmission = false;
  bool longCableMode = false;
  int testImage = 0;
  int lineTimeoutFactor = 256;
  int pcieKernelBlockSize = 4;
  int multipleLightCount = 1;
  bool operator==(const GeneralSettings&) const = default;
};

struct ImageFormatSettings {
  int width = 1024;
  int height = 643;
  int bufferBits = 24;
  int auxBits = 24;
  int channels = 3;
  int imageOffsetX = 0;
  int tapOffsetX = 0;
  int validColumn = 0;
  int signalEnhanceMode = 0;
  int jpegQuality = 50;
  bool jpegEnable = false;
  bool rgbdExtendedMode = false;
  bool operator==(const ImageFormatSettings&) const = default;
};

// The length measurement's scale: the application's profile keeps it, the
// measuring tool sets it and the image window's rulers read it.
struct LengthSettings {
  double pixelLength = 1.0;
  int unit = 0;  // 0 "um", 1 "mm", 2 "cm"
};

}  // namespace grabstudio

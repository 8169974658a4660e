// The colour calibration of demosaiced 8-bit frames: a 3 x 3 matrix in 1/1024
// units from the file "\bin\colorcal" below the camera library's folder
// (value "Directory" under SOFTWARE\MOLB\VornLibrary), then the sRGB curve.
#pragma once

#include <array>
#include <cstdint>

class ImageBuffer;

class ColorCalibration {
 public:
  // Tries the file when no matrix is loaded yet; true when one is.
  bool ensureLoaded();
  // Text of nine comma-separated integers (spaces ignored); false otherwise.
  bool parse(const char* text, int size);
  // Each B, G, R pixel of an 8-bit three-channel image.
  void apply(ImageBuffer* image) const;
  bool loaded() const { return loaded_; }

  // Entry i: floor(255 x sRGB(i / 255) + 0.02).
  static const std::array<uint8_t, 256>& srgbTable();

 private:
  std::array<int, 9> matrix_{};
  bool loaded_ = false;
};

// How the main image window fills its canvas: which image is shown, the
// demosaicing of the visible area, the channel and YCrCb conversions, the
// scaling of the visible pixels (whole and partly visible ones), the bit-depth
// adjustment and the pixel values. Runs on the GUI thread; every access to the
// document's images takes its image lock.
#pragma once

#include <mutex>

#include "display_canvas.h"
#include "image_view_state.h"

namespace grabstudio {

struct ImageBuffer;

// The document's images and the settings the composition reads.
struct CompositionSources {
  ImageBuffer* raw = nullptr;
  ImageBuffer* colour = nullptr;
  ImageBuffer* converted = nullptr;
  std::mutex* lock = nullptr;
  bool bayerEnabled = false;
  int bayerPattern = 0;
  int pixelBits = 8;
  int imageType = 0;
  bool adaptive = false;
  bool eightBitWindow = false;
  int bitRangeLsb = 0;
};

bool HasConvertedImage(const CompositionSources& s, int displayFormat);
// The image the window composes (and whose size the mapping uses).
ImageBuffer* DisplaySource(const CompositionSources& s, int displayFormat);
// The image whose pixels reach the canvas: the demosaiced colour image of a
// Bayer frame shown in colour, otherwise the display source.
ImageBuffer* ComposedImage(const CompositionSources& s, int displayFormat);
// Left shift of the "Adaptive" display for a pixel-format code.
int AdaptiveShift(int pixelBits, int sourceChannels);
// Largest sample value of a 16-bit frame of the pixel-format code.
int SampleMaximum(int pixelBits, int imageType);
// Depth the canvas is drawn at: 8 for the "8 bits" window on a 16-bit frame.
int DisplayDepth(const CompositionSources& s);

// Converts a frame into Y, Cr, Cb (and back for "CCrCb->RGB") as the window shows it.
void ConvertToYCrCb(const ImageBuffer* raw, ImageBuffer* converted, int pixelBits, int imageType,
                    int displayFormat);
// The sample at (2x + dx, 2y + dy) of every 2 x 2 cell of a one-channel frame.
void ExtractQuadChannel(const ImageBuffer* raw, ImageBuffer* converted, int displayFormat);

// The whole composition of one paint into a cleared canvas, up to and
// including the flip; the client is cw x ch.
void ComposeCanvas(DisplayCanvas& canvas, const ImageViewState& view, const CompositionSources& s,
                   int cw, int ch);

}  // namespace grabstudio

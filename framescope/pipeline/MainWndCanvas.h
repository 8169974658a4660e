// The render thread of the main view: turns `currentFrame` into an 8-bit
// image exactly the size of the view (channel or sub-plane selection, Bayer
// demosaicing of what is visible, noise reduction, scaling, the 16-bit bit
// window, and the pixel grid with values at the highest magnifications), then
// emits signal_repaint. It touches no widget: the view hands it settings with
// setDisplayParam and paints displayImage() under lockDisplay().
#pragma once

#include <QObject>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "ColorCalibration.h"
#include "WorkerThread.h"

class ImageBuffer;

struct ViewDisplayParam {
  int imageWidth = 0;
  int imageHeight = 0;
  int viewWidth = 0;
  int viewHeight = 0;
  int valueFormat = 0;  // pixel value texts: 0 decimal, 1 hexadecimal, 2 none
  bool imageChanged = false;
  bool flipX = false;
  bool flipY = false;
  double scale = 1.0;  // view pixels per image pixel
  double offsetX = 0;  // view position of the image's top-left corner
  double offsetY = 0;
  int bitShift = -1;  // first displayed bit of 16-bit samples; -1 bit 0
  bool adaptive = false;
  int significantBits = 8;
  int bayerCode = 0;  // 0 none; 1 to 4 the Bayer phase of a one-channel frame
  int displayFormat =
      0;  // 0 all; 1-4 one channel or Bayer plane; 5/6 odd/even rows; 7/8 odd/even columns
};

// The geometry a produced picture was made with.
struct DisplaySnapshot {
  int imageWidth = 0;
  int imageHeight = 0;
  double scale = 1.0;
  double offsetX = 0;
  double offsetY = 0;
};

// Effective image size of a display format: halved for rows, columns and Bayer planes.
void effectiveImageSize(const ViewDisplayParam& p, int* width, int* height);
struct FramePixel {
  int x, y;
};
// The pixel of the frame that a display format shows at (x, y) of its
// picture: rows (5, 6) and columns (7, 8) take every second line from the
// first or the second, a Bayer plane (1 to 4 with `bayerPlane`) one sample
// of each 2 x 2 cell (blue lower left, green upper right, red upper left,
// clear lower right); every other format shows the frame's own pixel.
FramePixel framePixelOf(int displayFormat, bool bayerPlane, int x, int y);
// Bayer conversion code for a Bayer phase (1 to 4) seen through the view's flips.
int bayerCodeFor(int bayerCode, bool flipX, bool flipY);

class MainWndCanvas : public QObject {
  Q_OBJECT

 public:
  explicit MainWndCanvas(QObject* parent = nullptr);
  ~MainWndCanvas() override;

  void start();
  bool isRunning() const { return thread_.isRunning(); }
  // The view's settings, copied at the start of the next cycle.
  void setDisplayParam(const ViewDisplayParam& param);
  // Wakes the thread; with force (or frames already available) the frame is prepared again.
  void wake(bool force);
  void stop();

  void lockDisplay() { canvasMutex.lock(); }
  void unlockDisplay() { canvasMutex.unlock(); }
  // Under lockDisplay(): 8-bit, one channel or R, G, B, the view's size.
  const ImageBuffer* displayImage() const { return display; }
  DisplaySnapshot displaySnapshot() const { return snapshot; }
  std::atomic<uint64_t> cycles{0};

 signals:
  void signal_repaint();
  // A display format the frame cannot show (`asked`) was shown as `shown`;
  // the view takes it into its own record on its thread.
  void signal_display_format_corrected(int asked, int shown);

 private:
  void run();

  void prepareFrame();
  void demosaicVisible(int code);
  void scaleVisible();
  void buildDisplay();
  void collectGridValues();
  void drawGrid();

  std::mutex canvasMutex;
  ImageBuffer* prepared = nullptr;
  ImageBuffer* display = nullptr;
  ImageBuffer* scaled = nullptr;
  std::mutex paramMutex;
  ViewDisplayParam viewParam;  // the view's latest settings, under paramMutex
  ViewDisplayParam param;      // this cycle's copy
  ColorCalibration calibration;
  std::vector<std::array<double, 4>> gridValues;  // samples under the grid, row by row
  int gridChannels = 0;
  DisplaySnapshot snapshot;
  std::atomic<bool> running{true};
  WorkerThread thread_;
  std::mutex wakeMutex;
  std::condition_variable wakeCondition;
  bool pending = false;
};

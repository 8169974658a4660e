// The "FFT" window: the centred logarithmic magnitude spectrum of the frame
// on display, as a grey picture in a picture viewer. One background task
// per window sleeps until the window asks for a spectrum (on showing and on
// every displayed frame while visible); requests during a transform collapse
// into one more, so intermediate frames are skipped.
#pragma once

#include <QFuture>
#include <QMutex>
#include <QWaitCondition>
#include <atomic>

#include "MolbMainWidget.h"  // FrameCompanionWindow
#include "QBaseWidget.h"

class ImageBuffer;
class QCustomPictureWidget;
class QReadWriteLock;

class IQtImageFftWidget : public QBaseWidget, public FrameCompanionWindow {
  Q_OBJECT

 public:
  explicit IQtImageFftWidget(QWidget* parent = nullptr);
  ~IQtImageFftWidget() override;

  void requestUpdate() override;
  bool setBayerCode(int mode) override;
  void setPixelDisplay(int bitShift, bool adaptive, int significantBits) override;
  void setOverlayMode(int mode) override;
  void retranslate() override;
  void showWindow() override { show(); }

  QCustomPictureWidget* pictureWidget() const { return widgetImage; }
  int outputBits() const { return outputBits_; }
  std::atomic<uint64_t> spectraShown{0};  // spectra written into the picture

 signals:
  void signalUpdateImage();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void transformLoop();

  QCustomPictureWidget* widgetImage = nullptr;
  QReadWriteLock* pictureLock = nullptr;
  ImageBuffer* pictureImage = nullptr;
  ImageBuffer* grayImage = nullptr;  // touched by the task only
  QFuture<void> fftTask;
  std::atomic<bool> running{true};
  QWaitCondition wakeCondition;
  QMutex wakeMutex;
  bool updateRequested = false;
  std::atomic<int> outputBits_{8};
};

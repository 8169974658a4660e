// What the main window asks of the acquisition side (the acquisition thread
// and the image views). The window starts with an idle port that acquires
// nothing; the viewer's pipeline supplies the real one through
// MainWindow::setAcquisition and MainWindow::setCentralView.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <cstdint>

struct AcquisitionSettings;
struct SaveOptions;
class LineProfileDock;
class QWidget;
class ZunImageSaverThread;
class ZunVideoX264;

class AcquisitionPort : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~AcquisitionPort() override = default;

  virtual void startAcquisition(int /*mode*/) {}  // 0 one frame, 1 continuous
  virtual void stopAll() {}
  virtual void restartAcquisition() {}
  // `path` in the file system's encoding.
  virtual bool loadImageFile(const QByteArray& /*path*/) { return false; }
  // The user's acquisition settings, handed over whenever they are loaded or accepted.
  virtual void applySettings(const AcquisitionSettings&) {}
  virtual float streamFrameRate() const { return 0; }
  virtual float boardFrameRate() const { return 0; }
  virtual float refreshRate() const { return 0; }
  virtual uint64_t frameCount() const { return 0; }
  virtual uint32_t cc1Count() const { return 0; }
  virtual uint64_t resendPacketCount() const { return 0; }
  virtual uint64_t lostPacketCount() const { return 0; }
  virtual bool jpegFrames() const { return false; }
  // The geometry of the frames as the source delivers them (what a recorder takes).
  virtual int frameWidth() const { return 0; }
  virtual int frameHeight() const { return 0; }
  // The window's recorder (not owned): every taken frame is offered to it.
  virtual void setVideoRecorder(ZunVideoX264*) {}
  // The central view's Bayer pattern code (0 none) and colour-plane view mode.
  virtual int viewBayerPattern() const { return 0; }
  virtual int viewMode() const { return 0; }
  // Sets the view's Bayer pattern code (0 none, 1 BGGR, 2 RGGB, 3 GBRG, 4 GRBG).
  virtual void setBayerPattern(int) {}
  // The source's significant bits (8 to 16) for the views that show its
  // samples: wider ones are windowed down to 8 bits adaptively.
  virtual void setDataFormat(int) {}
  // The central view's overlay tool: 0 none, 1 marker, 2 ROI, 3 measuring, 4 bad pixels.
  virtual void setOverlayMode(int) {}
  // The marker's image position, none (false) while the view shows no marker.
  virtual bool markerPosition(int& x, int& y) const {
    x = y = -1;
    return false;
  }
  // The pixel at an image position: up to four channel values (blue, green,
  // red, fourth) and the view's channel count.
  virtual int pixelValue(int x, int y, double values[4]) const {
    (void)x;
    (void)y;
    values[0] = values[1] = values[2] = values[3] = 0;
    return 1;
  }
  // The view's region of interest in image pixels (x, y, width, height, or
  // the whole image): false when it does not fit the image.
  virtual bool setRoi(int, int, int, int, bool) { return false; }
  // The dragged region, sorted, right and bottom inclusive; empty when under
  // one pixel either way.
  virtual QRect roiRect() const { return QRect(QPoint(0, 0), QPoint(-1, -1)); }
  // The measuring line: where the drag began and where it stands.
  virtual void measurePoints(QPoint* start, QPoint* stop) const { *start = *stop = QPoint(); }
  virtual void setRulerScale(int, int) {}
  // The view shows the current frame again / centres an image position.
  virtual void refreshFrame() {}
  virtual void gotoPixel(int, int) {}
  // Reads and clears the frames-lost flag.
  virtual bool takeFramesLost() { return false; }
  // The source's bit depth and pixel format code, which the save dialogs adapt to.
  virtual int frameBitDepth() const { return 8; }
  virtual int framePixelFormat() const { return 0; }
  // Saves the frame on screen; the outcome arrives as signalSaveImage.
  virtual bool saveCurrentImage(const QString&, bool, int, int) { return false; }
  // Saves the next frames as a numbered sequence (geometry added here);
  // false while the saver's queue is lent to the bad-pixel statistics.
  virtual bool startSequenceSaving(const SaveOptions&) { return false; }
  // Files of the last save run that could not be written.
  virtual int failedSaveCount() const { return 0; }
  // The acquisition's image saver, whose queue the bad-pixel detection borrows; none yet.
  virtual ZunImageSaverThread* imageSaver() const { return nullptr; }
  // The central view's line-profile docks (horizontal, vertical), none without a view.
  virtual LineProfileDock* profileDock(bool horizontal) const {
    (void)horizontal;
    return nullptr;
  }
  // The board's reduced picture: the view for the "Thumbnail" dock (the dock
  // takes it; none without a pipeline), its image prepared for frames reduced
  // n times and handed to the acquisition (false when the view refused), and
  // the factor of the running acquisition (0 none).
  virtual QWidget* thumbnailView() { return nullptr; }
  virtual bool prepareThumbnail(int n) {
    (void)n;
    return false;
  }
  virtual int thumbnailFactor() const { return 0; }
  // The views' texts after a language switch.
  virtual void retranslate() {}
  // Unpacks the current frame's detected lines into the shared table (GUI thread).
  virtual void decodeDetectedLines() {}

 signals:
  void signal_update_camera_status();
  void signal_update_status_bar();
  void signal_command_status(QString text, int level);
  void signal_calibrate_camera_status();
  void signalFrameLost();
  // A GigE Vision board was asked for a camera's compressed transfer.
  void signalCompressionConflict();
  void signal_set_bayer_pattern(int code);
  // The central view moved its marker (bHistogram: the histograms follow it).
  void signalUpdateMarker(bool bHistogram);
  // The view's region changed (bUpdate: the ROI window takes its new corners).
  void signalUpdateImageRoi(bool bUpdate);
  // The central view asked for a grab.
  void signalStartGrab();
  // Every few displayed frames: the analysis windows follow the frame.
  void signal_update_histogram();
  // The image saver: 0 started, 1 all written, -1 stopped early, 2 ended with failures.
  void signalSaveImage(int nSaveStatus);
  // The source's significant bits and channels changed.
  void signal_set_dataformat_imagechannel(int nDataFormat, int nChannel);
  // A new frame for the pixel value table.
  void signal_update_pixel_grid();
  // The pixel capture stopped the acquisition at its point.
  void signal_reset_marker();
  // A frame brought a fresh block of detected lines.
  void signalDetectionLine();
  // The board set-up's thumbnail factor (0 none).
  void signal_create_thumbnailImage(int nThumbnail);
};

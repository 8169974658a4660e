// The acquisition side of the main window over the viewer's pipeline: the
// acquisition thread answers the window's commands and figures, the central
// view its view settings, overlay tool and marker.
#pragma once

#include <QPointer>
#include <memory>

#include "AcquisitionPort.h"

class MainWindow;
class MolbMainWidget;
class QCustomPictureWidget;
class QUIThread;

class PipelineAcquisition : public AcquisitionPort {
  Q_OBJECT
 public:
  // The thread is the port's; the view belongs to whoever places it.
  explicit PipelineAcquisition(MolbMainWidget* view);
  ~PipelineAcquisition() override;

  QUIThread* thread() const { return thread_; }

  void startAcquisition(int mode) override;
  void stopAll() override;
  void restartAcquisition() override;
  bool loadImageFile(const QByteArray& path) override;  // in the file system's encoding
  void applySettings(const AcquisitionSettings& settings) override;
  float streamFrameRate() const override;
  float boardFrameRate() const override;
  float refreshRate() const override;
  uint64_t frameCount() const override;
  uint32_t cc1Count() const override;
  uint64_t resendPacketCount() const override;
  uint64_t lostPacketCount() const override;
  bool jpegFrames() const override;
  int frameWidth() const override;
  int frameHeight() const override;
  void setVideoRecorder(ZunVideoX264* recorder) override;
  QWidget* thumbnailView() override;
  bool prepareThumbnail(int n) override;
  int thumbnailFactor() const override;
  void retranslate() override;
  void decodeDetectedLines() override;
  int viewBayerPattern() const override;
  int viewMode() const override;
  void setBayerPattern(int code) override;
  void setDataFormat(int bits) override;
  void setOverlayMode(int mode) override;
  bool markerPosition(int& x, int& y) const override;
  int pixelValue(int x, int y, double values[4]) const override;
  bool takeFramesLost() override;
  bool setRoi(int x, int y, int width, int height, bool wholeImage) override;
  QRect roiRect() const override;
  void measurePoints(QPoint* start, QPoint* stop) const override;
  void setRulerScale(int pixelLength, int unit) override;
  void refreshFrame() override;
  void gotoPixel(int x, int y) override;
  int frameBitDepth() const override;
  int framePixelFormat() const override;
  bool saveCurrentImage(const QString& path, bool stretch, int bitShift, int imageTypeIndex) override;
  bool startSequenceSaving(const SaveOptions& options) override;
  int failedSaveCount() const override;
  ZunImageSaverThread* imageSaver() const override;
  LineProfileDock* profileDock(bool horizontal) const override;

  // The line-profile docks read the view through this.
  class ProfileSource;

 private:
  void addGotoPixel(MolbMainWidget* view);
  void followThumbnail();

  QUIThread* thread_;
  QPointer<MolbMainWidget> view_;
  int lastMode_ = 1;
  bool framesLost_ = false;
  std::unique_ptr<ProfileSource> profileSource_;
  QPointer<LineProfileDock> profileDocks_[2];
  QPointer<QCustomPictureWidget> thumbnail_;  // the dock's once the window places it
  int dataFormat_ = 8;                        // significant bits of the source
};

// Builds the central view and the acquisition thread, places the view in the
// window and hands the window the port over both.
PipelineAcquisition* attachPipeline(MainWindow& window);

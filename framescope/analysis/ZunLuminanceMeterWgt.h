// The luminance meter: raw frames of one camera family times per-pixel (or
// per-Bayer-cell) calibration coefficients give a luminance map, scaled by
// nominal over current exposure and the spectral factor, shown in false
// colour beside a colour scale. It reports the average inside a rectangle
// drawn on the picture and the signal level, saves the averages of nine
// measuring circles as CSV, shows the lens's effective region, and saves
// and opens maps as meter files. The map is computed by one long-lived
// pool task polling request flags; the GUI thread only takes in frames.
#pragma once

#include <QFuture>
#include <QReadWriteLock>
#include <QRect>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "LuminanceCalibration.h"
#include "QBaseWidget.h"

class ImageBuffer;
class QCheckBox;
class QCustomPictureWidget;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QZunColorBar;

// The meter's process-wide values. The viewer's settings own them and bind
// these pointers at start-up; unbound they point at the meter's own copies.
struct MeterBindings {
  bool* adaptiveImageColor;
  bool* circle;
  int* startX;
  int* startY;
  int* spacingX;
  int* spacingY;
  int* offsetX;
  int* offsetY;
  int* radius;
  double* focalLength;
  double* workingDistance;
  double* nominalExposure;
  int* exposureTime;                     // the open camera's "ExposureTime" as last read
  std::function<QByteArray()> cameraModel;  // empty when no camera is open
};
MeterBindings& meterBindings();

// Frames the meter accepts and the files it reads.
struct MeterSetup {
  std::string directory = MeterCalibration::meterDirectory();
  int width = 14192;  // one-channel 8-bit frames of exactly this size
  int height = 10640;
  CalibrationLayout layout() const {
    return {int64_t{width} * height, int64_t{width / 2} * (height / 2)};
  }
};

// Radius in pixels of the effective region for a lens of focal length f at
// working distance d (f < d, same unit); 0 otherwise.
int effectiveCircleRadius(double focalLength, double workingDistance);

class ZunLuminanceMeterSetWgt : public QBaseWidget {
  Q_OBJECT

 public:
  explicit ZunLuminanceMeterSetWgt(QWidget* parent = nullptr);
  void retranslate();

  QCheckBox* checkBoxCircle = nullptr;
  QSpinBox* spinBoxStartAxisX = nullptr;
  QSpinBox* spinBoxStartAxisY = nullptr;
  QSpinBox* spinBoxRadius = nullptr;
  QSpinBox* spinBoxSpacingX = nullptr;
  QSpinBox* spinBoxSpacingY = nullptr;
  QSpinBox* spinBoxOffsetX = nullptr;
  QSpinBox* spinBoxOffsetY = nullptr;
  QPushButton* pushButtonOk = nullptr;

 signals:
  void SignalUpdateCircle();

 public slots:
  void SlotBtnConfig();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* labels_[7] = {};
  QLabel* circleIndent_ = nullptr;  // the empty label before the check box
};

class ZunLuminanceMeterWgt : public QBaseWidget {
  Q_OBJECT

 public:
  explicit ZunLuminanceMeterWgt(QWidget* parent = nullptr);
  ZunLuminanceMeterWgt(QWidget* parent, MeterSetup setup);
  ~ZunLuminanceMeterWgt() override;

  static bool hasMeterFiles();
  void showMeter();
  // Takes in the current frame when a fitting calibration is loaded and the
  // frame has the meter's geometry.
  void updateFromCurrentFrame();
  void setOpenEnabled();
  void retranslate();

  // The file steps behind the buttons (the slots ask for the path first).
  bool saveMeterFile(const QString& path);
  bool openMeterFile(const QString& path);
  bool saveCircleCsv(const QString& path);
  // The nine circle averages (scaled); false when circle 0 cannot be had.
  bool circleAverages(std::array<double, 9>* averages);

  // Asks for a file name; the kit's file dialogs unless replaced.
  std::function<QString(const QString& title, const QString& filter, bool save)> askPath;

  QCustomPictureWidget* picture() const { return pictureWidget; }
  QZunColorBar* colorBar() const { return widgetColorBar; }
  ZunLuminanceMeterSetWgt* settingsWindow() const { return settingsWidget; }
  QLabel* averageLabel() const { return labelAverageValue; }
  QLabel* signalLabel() const { return labelSignalIntensity; }
  QPushButton* openButton() const { return pushButtonOpen; }
  bool fullResolution() const { return fullResolution_; }
  double luminanceScale() const;
  int64_t pointCount() const;
  // Task passes that produced a picture.
  std::atomic<uint64_t> picturesShown{0};

 signals:
  void SignalShowImage();
  void SignalUpdateAverageValue(double value);
  void SignalUpdateSignalInsensity(int percent);

 public slots:
  void SlotOpenImage();
  void SlotSaveImage();
  void SlotConfigCircle();
  void SlotSaveCircle();
  void SlotSetVaildCircle();
  void SlotUpdateImageROI(QCustomPictureWidget* widget);
  void SlotPictureCircle();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  std::mutex computeMutex;  // the task's steps, meter files and calibration loads

 private:
  void buildForm();
  void meterTask();
  void computeLuminance();
  void colorizeMap();
  void computeRoiAverage();
  // The picture's rectangle in image pixels, read on the GUI thread for the task.
  void takePictureRoi();
  void onShowImage();
  float* map();
  void setBarRange(double minimum, double maximum);

  MeterSetup setup_;
  MeterCalibration calibration_;
  std::vector<float> fileMap_;  // a map opened from a file of another resolution
  QReadWriteLock imageLock;     // guards meterFrame
  ImageBuffer* meterFrame = nullptr;
  bool intakeRetryPending_ = false;  // a frame waits for the busy task
  std::atomic<bool> taskRunning{true};
  std::atomic<bool> mapFromFile{false};
  std::atomic<bool> newImageRequested{false};
  std::atomic<bool> recolorRequested{false};
  std::atomic<bool> averageRequested{false};
  double mapMaximum = 100.0;
  double mapMinimum = 0.0;
  std::atomic<bool> fullResolution_{false};
  // The colour scale's range as the task colours with it (the bar shows it).
  std::mutex rangeMutex_;
  double barMinimum_ = 0.0, barMaximum_ = 100.0;
  // The picture's rectangle in image pixels, taken on the GUI thread.
  std::mutex roiMutex_;
  bool hasRoi_ = false;
  QRect roi_;

  QPushButton* pushButtonOpen = nullptr;
  QPushButton* pushButtonSave = nullptr;
  QPushButton* pushButtonConfig = nullptr;
  QPushButton* pushButtonSaveCircle = nullptr;
  QLabel* labelFocalLength = nullptr;
  QDoubleSpinBox* doubleSpinBoxFocalLength = nullptr;
  QLabel* labelWorkingDistance = nullptr;
  QDoubleSpinBox* doubleSpinBoxWorkingDistance = nullptr;
  QLabel* labelHide = nullptr;
  QPushButton* pushButtonSet = nullptr;
  QLabel* labelSignal = nullptr;
  QLabel* labelSignalIntensity = nullptr;
  QLabel* labelAverage = nullptr;
  QLabel* labelAverageValue = nullptr;
  QWidget* widgetMeter = nullptr;
  QZunColorBar* widgetColorBar = nullptr;
  QCustomPictureWidget* pictureWidget = nullptr;
  ZunLuminanceMeterSetWgt* settingsWidget = nullptr;
  QFuture<void> task;
};

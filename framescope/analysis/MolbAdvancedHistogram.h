// The "Advanced Analytics" window: the histogram window with the statistics of
// the per-column means and deviations, a pixel capture (the first sample of
// the selected channel that meets a condition stops the acquisition, keeps its
// frame on screen and moves the view to it) and the column's spectrum.
#pragma once

#include <functional>
#include <vector>

#include "MolbHistogram.h"

class QPushButton;
class QRadioButton;
class QSpinBox;
class ZunFftWidget;

// What the window asks of the main window when a capture finds its pixel.
struct CaptureHooks {
  std::function<void()> stopAcquisition;  // the acquisition thread's stopAll
  std::function<void()> refreshFrame;     // the central view shows currentFrame
  std::function<void(int, int)> gotoPixel;
};

class MolbAdvancedHistogram : public MolbHistogram {
  Q_OBJECT
 public:
  explicit MolbAdvancedHistogram(QWidget* parent = nullptr, CaptureHooks hooks = {});
  ~MolbAdvancedHistogram() override;

  void setLineColumn(int column, int line);
  void updateChannels() override;
  void retranslate() override;
  void updateColumnFft();
  ZunFftWidget* fftWidget() const { return fftWidget_; }

 public slots:
  void slot_update_frameInfo() override;
  void slot_column_editingFinished() override;
  void slot_button_start();
  void slot_button_stop();
  void slot_stop_capturePixel();
  void slotPushButtonFFT();

 private:
  CaptureHooks hooks_;
  ZunFftWidget* fftWidget_ = nullptr;
  QPushButton* fftButton_ = nullptr;
  QRadioButton* conditions_[4] = {};
  class QLabel* valueLabel_ = nullptr;
  QSpinBox* spinBox_value = nullptr;
  QPushButton* pushButton_start = nullptr;
  QPushButton* pushButton_stop = nullptr;
  std::vector<double> columnProfile_;
};

// The "ROI Analytics" window: the histograms and the line, column and region
// statistics of the central view's region of interest, its corners, pixel
// count and physical area, the ratio of its largest to smallest sample, and
// the histogram of all, the even or the odd image columns.
#pragma once

#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>

#include "StatisticsWindow.h"

class QLabel;
class QRadioButton;
class QSpinBox;

class MolbRoiHistogram : public StatisticsWindow {
  Q_OBJECT
 public:
  // The central view's setRoi (x, y, width, height, whole image) -> accepted.
  using SetRoi = std::function<bool(int, int, int, int, bool)>;
  explicit MolbRoiHistogram(QWidget* parent = nullptr, StatisticsSource source = {}, SetRoi setRoi = {});
  ~MolbRoiHistogram() override;

  // `roi` with inclusive corners, as the view reports it.
  void updateChannels(QRect roi, bool updateEdits);
  void setLineColumn(int column, int line);
  void retranslate();
  void setRatioVisible(bool visible);
  void showRoiArea(int left, int top, int right, int bottom);
  // The settings "pixelLen" and "uint" (0 um, 1 mm, 2 cm).
  void setPixelScale(int pixelLength, int unit);

 public slots:
  void slot_update_frameInfo() override;
  void slot_update_histogram() override;
  void slot_line_editingFinished() override;
  void slot_column_editingFinished() override;
  void slot_button_clicked_allWhole();
  void slot_button_clicked_set();
  void slot_mode_select();

 private:
  void information(const char* text);
  // The corner, pixel-count and area labels.
  void showArea(int left, int top, int right, int bottom, int64_t pixels);

  SetRoi setRoi_;
  QRadioButton* modes_[3] = {};  // frame, odd, even
  QLabel* chooseLabel_ = nullptr;
  class QGroupBox* areaGroup_ = nullptr;
  QLabel* areaCaptions_[6] = {};
  QLabel* areaValues_[6] = {};  // x start, x stop, pixel area, y start, y stop, actual area
  QLabel* spinCaptions_[4] = {};
  QSpinBox* spins_[4] = {};  // start x, start y, stop x, stop y
  class QPushButton* wholeButton_ = nullptr;
  class QPushButton* setButton_ = nullptr;
  QRect roiRect_{QPoint(0, 0), QPoint(-1, -1)};
  int pixelLength_ = 1, unit_ = 0;
};

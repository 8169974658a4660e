// The "Analytics" window: the histograms of every channel of the displayed
// frame, the statistics of one line, one column and the whole frame in one
// channel, and the channel averages, computed by a worker thread of its own
// that runs while the window is shown.
#pragma once

#include "StatisticsWindow.h"

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class MolbHistogram : public StatisticsWindow {
  Q_OBJECT
 public:
  explicit MolbHistogram(QWidget* parent = nullptr, StatisticsSource source = {});
  ~MolbHistogram() override;

  void setLineColumn(int column, int line);
  virtual void updateChannels();
  virtual void retranslate();

 public slots:
  void slot_update_frameInfo() override;
  void slot_update_histogram() override;
  void slot_line_editingFinished() override;
  void slot_column_editingFinished() override;

 protected:
  // The advanced window: its own frame copy, the per-column columns and its title.
  MolbHistogram(QWidget* parent, bool advanced);
  QVBoxLayout* layout_ = nullptr;
  QHBoxLayout* coordinatesRow_ = nullptr;

 private:
  void build(bool advanced);
  void showAverageRow();

  QGroupBox* averages_ = nullptr;
  QLabel* averageNames_[4] = {};
  QLabel* averageValues_[4] = {};
  int imageWidth_ = 0, imageHeight_ = 0;
};

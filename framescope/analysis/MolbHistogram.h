// The "Analytics" window: the histograms of every channel of the displayed
// frame, the statistics of one line, one column and the whole frame in one
// channel, and the channel averages, computed by a worker thread of its own
// that runs while the window is shown.
#pragma once

#include <memory>

#include "QBaseWidget.h"
#include "StatWorker.h"
#include "StatisticsForm.h"

class QGroupBox;
class QLabel;
class ZunHistogramCurve;

class MolbHistogram : public QBaseWidget {
  Q_OBJECT
 public:
  // `source`: the main window's statistics copy; empty, a copy of the window's own.
  explicit MolbHistogram(QWidget* parent = nullptr, StatisticsSource source = {});
  ~MolbHistogram() override;

  void setLineColumn(int column, int line);
  void updateChannels();
  void retranslate();
  ZunHistogramCurve* plot() const { return plot_; }

 signals:
  void signal_close_widget();

 public slots:
  void slot_update_lineInfo();
  void slot_update_columnInfo();
  void slot_update_frameInfo();
  void slot_update_histogram();
  void slot_comboBox_color_index_Changed(int index);
  void slot_line_editingFinished();
  void slot_column_editingFinished();
  void slot_set_pixel_depth(int nDepth);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void editFinished(QLineEdit* edit, int bound, std::atomic<int>& index, std::atomic<int>& request);
  void showAverageRow();

  OwnStatisticsCopy ownCopy_;
  StatisticsJob job_;
  std::unique_ptr<StatWorker> statWorker_;
  ZunHistogramCurve* plot_ = nullptr;
  std::unique_ptr<StatisticsForm> form_;
  QGroupBox* averages_ = nullptr;
  QLabel* averageNames_[4] = {};
  QLabel* averageValues_[4] = {};
  int imageWidth_ = 0, imageHeight_ = 0;
};

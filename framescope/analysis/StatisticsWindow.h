// What the histogram windows have in common: the worker and its job, the plot,
// the statistics form and the slots that only hand results on. The worker
// runs while the window is shown.
#pragma once

#include <memory>

#include "QBaseWidget.h"
#include "StatWorker.h"
#include "StatisticsForm.h"

class ZunHistogramCurve;

class StatisticsWindow : public QBaseWidget {
  Q_OBJECT
 public:
  ZunHistogramCurve* plot() const { return plot_; }

 signals:
  void signal_close_widget();

 public slots:
  void slot_update_lineInfo();
  void slot_update_columnInfo();
  virtual void slot_update_frameInfo();
  virtual void slot_update_histogram() = 0;
  void slot_comboBox_color_index_Changed(int index);
  virtual void slot_line_editingFinished() = 0;
  virtual void slot_column_editingFinished() = 0;
  void slot_set_pixel_depth(int nDepth);

 protected:
  // `source`: the main window's statistics copy; empty, a copy of the window's own.
  StatisticsWindow(QWidget* parent, StatisticsSource source, bool regional);
  ~StatisticsWindow() override;
  // Builds the form (with the ratio row for a region) and wires the worker.
  void buildParts(QWidget* content, bool ratioRow, bool profileColumns = false);
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

  void selectLineColumn(int column, int line);
  // Follows a new channel count; true when it changed.
  bool adoptChannelCount(int channels);
  // Clamps the edit's number to low .. high, with the information box `complaint`.
  void correctEdit(QLineEdit* edit, int low, int high, const QString& complaint, std::atomic<int>& index,
                   std::atomic<int>& request);

  OwnStatisticsCopy ownCopy_;
  StatisticsJob job_;
  std::unique_ptr<StatWorker> statWorker_;
  ZunHistogramCurve* plot_ = nullptr;
  std::unique_ptr<StatisticsForm> form_;
};

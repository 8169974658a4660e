// The "Analytics" window: the histograms of every channel of the displayed
// frame, the statistics of one line, one column and the whole frame in one
// channel, and the channel averages, computed by a worker thread of its own
// that runs while the window is shown.
#pragma once

#include <QMutex>
#include <QThread>
#include <atomic>
#include <memory>

#include "PixelStatistics.h"
#include "QBaseWidget.h"
#include "StatisticsSource.h"

class QComboBox;
class QLabel;
class QLineEdit;
class ZunHistogramCurve;
class MolbHistogram;

// Requests from the window to the worker; the worker clears a flag before it
// serves it, so a request raised during the computation is served again.
struct StatisticsRequests {
  std::atomic<int> line{0}, column{0}, frame{0}, all{0};
};

class StatWorker : public QThread {
  Q_OBJECT
 public:
  explicit StatWorker(MolbHistogram* owner);
  ~StatWorker() override;
  void requestStop() { stopRequested_ = true; }
  // The counts under histogramMutex, for the window's copy.
  QMutex histogramMutex;
  const analysis::HistogramSet& counts() const { return counts_; }

 signals:
  void signal_update_lineInfo();
  void signal_update_columnInfo();
  void signal_update_frameInfo();
  void signal_update_histogram();

 protected:
  void run() override;

 private:
  void computeHistogram();
  void computeFrameStatistics();
  void computeLineStatistics();
  void computeColumnStatistics();
  template <class F>
  void withFrame(F&& compute);
  // Runs one statistic on the frame, stores it in the window and signals it.
  void publish(bool (*compute)(const ImageBuffer&, const MolbHistogram&, framescope::PixelStatistics&),
               framescope::PixelStatistics MolbHistogram::*result, void (StatWorker::*signal)());

  MolbHistogram* owner_;
  std::atomic<bool> stopRequested_{false};
  analysis::HistogramSet counts_;
};

class MolbHistogram : public QBaseWidget {
  Q_OBJECT
 public:
  explicit MolbHistogram(QWidget* parent = nullptr, StatisticsSource source = {});
  ~MolbHistogram() override;

  void setLineColumn(int column, int line);
  void updateChannels();
  void retranslate();
  ZunHistogramCurve* plot() const { return plot_; }

  // What the worker reads and writes; the results under resultMutex.
  struct Selection {
    std::atomic<int> channelIndex{0}, lineIndex{0}, columnIndex{0}, channelCount{3};
  } selection;
  StatisticsRequests requests;
  StatisticsSource source;
  QMutex resultMutex;
  framescope::PixelStatistics lineStatistics, columnStatistics, frameStatistics;
  int channelAverages[4] = {0, 0, 0, 0};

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
  void buildForm();
  void retranslateForm();
  void fillChannels();
  void stopWorker();
  void editFinished(QLineEdit* edit, int bound, std::atomic<int>& index, std::atomic<int>& request);
  void showStatistics(const framescope::PixelStatistics& s, int column);

  OwnStatisticsCopy ownCopy_;
  std::unique_ptr<StatWorker> statWorker_;
  ZunHistogramCurve* plot_ = nullptr;
  QComboBox* comboBox_color = nullptr;
  QLineEdit* lineEdit_lineNumber = nullptr;
  QLineEdit* lineEdit_columnNumber = nullptr;
  QLabel* statisticsLabels_[3][5] = {};
  QLabel* headLabels_[3] = {};
  QLabel* rowLabels_[5] = {};
  QLabel* averageNames_[4] = {};
  QLabel* averageValues_[4] = {};
  QLabel* label_color = nullptr;
  QLabel* label_line = nullptr;
  QLabel* label_column = nullptr;
  class QGroupBox* groups_[3] = {};
  int imageWidth_ = 0, imageHeight_ = 0;
  int pixelDepth_ = 8;
};

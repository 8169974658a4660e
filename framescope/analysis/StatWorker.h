// The worker thread of the histogram windows and what it shares with its
// window: the selection, the requests, the frame source and the results.
// The window raises requests on the GUI thread; the worker clears a flag
// before it serves it, so a request raised during a computation is served
// again, and it stores results under resultMutex before it signals them.
#pragma once

#include <QMutex>
#include <QThread>
#include <atomic>

#include "PixelStatistics.h"
#include "StatisticsSource.h"

struct StatisticsJob {
  std::atomic<int> channelIndex{0}, lineIndex{0}, columnIndex{0}, channelCount{3};
  std::atomic<int> lineRequested{0}, columnRequested{0}, frameRequested{0}, allRequested{0};
  StatisticsSource source;
  // The region windows: the region (inclusive corners, under resultMutex)
  // that each full update adopts, and even and odd columns counted apart.
  bool regional = false;
  int roiLeft = 0, roiTop = 0, roiRight = -1, roiBottom = -1;

  // The advanced window: a frame copy of the worker's own, the per-column
  // values and the pixel capture (the hit's pixel under resultMutex). While
  // a hit waits for the window, the worker computes nothing.
  bool advanced = false;
  std::atomic<int> captureCondition{0}, captureValue{128};
  std::atomic<bool> captureArmed{false}, captureHit{false};
  int captureColumn = 0, captureLine = 0;
  analysis::ColumnSummary columnMeanStatistics = analysis::kNoSummary, columnRmsStatistics = analysis::kNoSummary;

  QMutex resultMutex;
  framescope::PixelStatistics lineStatistics, columnStatistics, frameStatistics;
  int channelAverages[4] = {0, 0, 0, 0};
};

class StatWorker : public QThread {
  Q_OBJECT
 public:
  explicit StatWorker(StatisticsJob& job);
  ~StatWorker() override;
  // Sets the running flag before the thread starts, so a stop right after
  // the start is never overwritten by the new thread.
  void startWorking() {
    running_ = true;
    start();
  }
  // Also ends the pass under way early; what it had read is still shown.
  void requestStop() { running_ = false; }
  // Stops the thread, keeping the GUI's events flowing while it ends.
  void stopAndWait();

  // The counts (odd columns apart for a regional job), under histogramMutex.
  QMutex histogramMutex;
  analysis::HistogramSet& counts() { return counts_; }
  analysis::HistogramSet& oddCounts() { return odd_; }

 signals:
  void signal_update_lineInfo();
  void signal_update_columnInfo();
  void signal_update_frameInfo();
  void signal_update_histogram();
  void signal_stop_capturePixel();

 protected:
  void run() override;

 private:
  void computeHistogram();
  void computeFrameStatistics();
  void computeLineStatistics();
  void computeColumnStatistics();
  void computeRun(int kind);
  void computeFramePass(const ImageBuffer& frame);

  StatisticsJob& job_;
  std::atomic<bool> running_{false};  // the passes stop when it clears
  analysis::PixelRect workRect_;  // the region of the last full update
  analysis::HistogramSet counts_, odd_;
};

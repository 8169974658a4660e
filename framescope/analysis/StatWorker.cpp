#include "StatWorker.h"

#include "ViewerGlobals.h"

using namespace framescope;

StatWorker::StatWorker(StatisticsJob& job) : job_(job) {}

StatWorker::~StatWorker() {
  requestStop();
  wait();
}

void StatWorker::stopAndWait() {
  requestStop();
  waitWithEvents([this] { return !isRunning(); });
}

void StatWorker::run() {
  while (running_) {
    if (job_.captureHit) {
      msleep(1);
      continue;
    }
    if (job_.allRequested.exchange(0)) {
      {
        QReadLocker hold(&frameLock);
        if (job_.regional) {
          QMutexLocker region(&job_.resultMutex);
          workRect_ = {job_.roiLeft, job_.roiTop, job_.roiRight + 1, job_.roiBottom + 1};
        }
        if (job_.source.refresh) job_.source.refresh();
      }
      // The advanced window's own copy: with no frame to copy the worker
      // ends, and runs again when its window is shown next.
      if (job_.advanced && !hasFramePixels(job_.source.frame)) return;
      computeHistogram();
      computeFrameStatistics();
      computeLineStatistics();
      computeColumnStatistics();
    }
    if (job_.frameRequested.exchange(0)) computeFrameStatistics();
    if (job_.lineRequested.exchange(0)) computeLineStatistics();
    if (job_.columnRequested.exchange(0)) computeColumnStatistics();
    msleep(1);
  }
}

void StatWorker::computeHistogram() {
  QReadLocker frame(job_.source.lock);
  const ImageBuffer* f = job_.source.frame;
  if (!hasFramePixels(f) || (job_.regional && (workRect_.empty() || !workRect_.inside(frameViewOf(*f))))) return;
  int averages[4];
  {
    QMutexLocker hold(&histogramMutex);
    channelHistograms(*f, job_.regional ? workRect_ : analysis::PixelRect{}, counts_, averages, &running_,
                      job_.regional ? &odd_ : nullptr);
  }
  {
    QMutexLocker hold(&job_.resultMutex);
    for (int i = 0; i < 4; ++i) job_.channelAverages[i] = averages[i];
  }
  emit signal_update_histogram();
}

void StatWorker::computeFrameStatistics() {
  if (!job_.advanced) return computeRun(0);
  QReadLocker frame(job_.source.lock);
  if (hasFramePixels(job_.source.frame)) computeFramePass(*job_.source.frame);
}

// One pass for the frame statistics, the per-column means and deviations and
// the capture test. A hit is announced before the frame's statistics, so the
// window shows them after it put the matching frame back.
void StatWorker::computeFramePass(const ImageBuffer& f) {
  const analysis::FrameView view = frameViewOf(f);
  const int channel = job_.channelIndex;
  if (channel < 0 || channel >= view.channels) return;
  analysis::SearchRequest search;
  search.active = job_.captureArmed;
  search.mode = job_.captureCondition;
  search.value = job_.captureValue;
  analysis::FramePassResult pass;
  analysis::FramePass(view, channel, search, pass, &running_);
  PixelStatistics s;
  const int64_t n = static_cast<int64_t>(view.width) * view.height;
  store(pass.frame, n, s);
  // Here a frame of fewer than two samples keeps the average and deviation 0.
  if (n < 2) s.average = 0, s.standardDeviation = 0.0;
  const bool hit = search.active && pass.found && job_.captureArmed;
  {
    QMutexLocker hold(&job_.resultMutex);
    job_.frameStatistics = s;
    job_.columnMeanStatistics = pass.eachColumn;
    job_.columnRmsStatistics = pass.columnRms;
    if (hit) {
      job_.captureColumn = pass.foundX;
      job_.captureLine = pass.foundY;
    }
  }
  if (hit) {
    job_.captureArmed = false;
    job_.captureHit = true;
    emit signal_stop_capturePixel();
  }
  emit signal_update_frameInfo();
}
void StatWorker::computeLineStatistics() { computeRun(1); }
void StatWorker::computeColumnStatistics() { computeRun(2); }

// kind 0 frame (or region), 1 line, 2 column.
void StatWorker::computeRun(int kind) {
  QReadLocker frame(job_.source.lock);
  const ImageBuffer* f = job_.source.frame;
  if (!hasFramePixels(f)) return;
  const analysis::PixelRect span = job_.regional ? workRect_ : analysis::PixelRect{};
  // A region beyond the frame (the half-size Bayer plane, a shrunk frame): nothing.
  if (job_.regional && !span.inside(frameViewOf(*f))) return;
  // Before a region window has its region there are no region statistics.
  const bool noRegion = job_.regional && span.empty();
  if (noRegion && kind == 0) return;
  PixelStatistics s;
  const int channel = job_.channelIndex;
  bool ok = !noRegion && (kind == 0   ? frameStatistics(*f, channel, s, &running_, span)
                          : kind == 1 ? lineStatistics(*f, job_.lineIndex, channel, s, &running_, span)
                                      : columnStatistics(*f, job_.columnIndex, channel, s, &running_, span));
  // A region window shows zeros for a line or column outside its region, or before it has one.
  if (!ok && job_.regional && kind != 0) {
    s = PixelStatistics{0, 0, 0, 0, 0.0};
    ok = true;
  }
  if (!ok) return;
  {
    QMutexLocker hold(&job_.resultMutex);
    (kind == 0 ? job_.frameStatistics : kind == 1 ? job_.lineStatistics : job_.columnStatistics) = s;
  }
  void (StatWorker::*signal)() = kind == 0   ? &StatWorker::signal_update_frameInfo
                                 : kind == 1 ? &StatWorker::signal_update_lineInfo
                                             : &StatWorker::signal_update_columnInfo;
  emit(this->*signal)();
}

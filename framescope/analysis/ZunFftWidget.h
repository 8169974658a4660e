// The "FFT Curve" window: the normalised amplitude spectrum of one image
// column (bins 1 .. n/2 of the column zero-padded to a power of two).
#pragma once

#include <QVector>

#include "QBaseWidget.h"
#include "fft.h"

class QCPGraph;
class QCustomPlot;
class QLabel;

class ZunFftWidget : public QBaseWidget {
  Q_OBJECT
 public:
  explicit ZunFftWidget(QWidget* parent = nullptr);
  ~ZunFftWidget() override;

  // `samples` is the caller's copy; the window keeps no pointer to it.
  void showColumnSpectrum(const double* samples, int count, int column);
  const analysis::Spectrum& spectrum() const { return workspace_.spectrum; }
  // The sample buffer of the last transform (kept while its size stays).
  const analysis::Complex* sampleBuffer() const { return workspace_.buffer.data(); }
  QString columnText() const;

 private:
  QLabel* labelColomn = nullptr;
  QCustomPlot* widgetPlot = nullptr;
  QCPGraph* graph_ = nullptr;
  analysis::SpectrumWorkspace workspace_;
  QVector<double> keys_, values_;
};

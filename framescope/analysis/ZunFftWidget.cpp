/*
 * Shows the spectrum of one image column as a red curve under a label with the column number. Each
 * call transforms the samples inside workspace_, copies the result into the plot's vector type and
 * redraws.
 */
#include "ZunFftWidget.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

ZunFftWidget::ZunFftWidget(QWidget* parent) : QBaseWidget(parent) {
  QWidget* content = contentWidget();
  content->resize(639, 536);
  auto* layout = new QVBoxLayout(content);
  layout->setObjectName("verticalLayout");
  labelColomn = new QLabel(tr("Column : 0"), content);
  labelColomn->setObjectName("labelColomn");
  widgetPlot = new QCustomPlot(content);
  widgetPlot->setObjectName("widgetPlot");
  widgetPlot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  layout->addWidget(labelColomn);
  layout->addWidget(widgetPlot);
  graph_ = widgetPlot->addGraph();
  graph_->setPen(QPen(Qt::red, 1));
  graph_->setLineStyle(QCPGraph::lsLine);
  widgetPlot->xAxis->setRange(0, 100);
  widgetPlot->yAxis->setRange(0, 1);
  // adjustToContent() puts the content's title into the title bar.
  content->setWindowTitle(tr("FFT Curve"));
  setWindowTitle(content->windowTitle());
  adjustToContent();
}

ZunFftWidget::~ZunFftWidget() = default;

QString ZunFftWidget::columnText() const { return labelColomn->text(); }

void ZunFftWidget::showColumnSpectrum(const double* samples, int count, int column) {
  labelColomn->setText(QString::asprintf("Column : %d", column));
  // Without the buffers of a new size the graph keeps its points; the next call tries again.
  if (!analysis::ColumnSpectrum(samples, std::max(count, 0), workspace_)) return;
  const analysis::Spectrum& spectrum = workspace_.spectrum;
  // setData() takes QVector, so the spectrum is copied over; both vectors get the sizes of the
  // spectrum's own x and y.
  keys_.resize(static_cast<int>(spectrum.x.size()));
  values_.resize(static_cast<int>(spectrum.y.size()));
  std::copy(spectrum.x.begin(), spectrum.x.end(), keys_.begin());
  std::copy(spectrum.y.begin(), spectrum.y.end(), values_.begin());
  // Half the transform length is the highest bin: 1000 samples padded to 1024 give an axis from 0
  // to 512.
  widgetPlot->xAxis->setRange(0, spectrum.fftSize / 2);
  graph_->setData(keys_, values_);
  // The hint lets the plot queue the repaint, so calls in quick succession need not each paint at
  // once.
  widgetPlot->replot(QCustomPlot::rpRefreshHint);
}

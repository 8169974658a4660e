#include "ZunFftWidget.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QVBoxLayout>
#include <utility>

ZunFftWidget::ZunFftWidget(QWidget* parent) : QBaseWidget(parent) {
  QWidget* content = contentWidget();
  content->resize(639, 536);
  auto* layout = new QVBoxLayout(content);
  labelColomn = new QLabel(tr("Column : 0"), content);
  widgetPlot = new QCustomPlot(content);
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
  analysis::Spectrum spectrum = analysis::ColumnSpectrum(samples, std::max(count, 0), plan_);
  if (!spectrum.allocated) return;  // the graph keeps its points; the next call tries again
  spectrum_ = std::move(spectrum);
  widgetPlot->xAxis->setRange(0, spectrum_.fftSize / 2);
  graph_->setData(QVector<double>(spectrum_.x.begin(), spectrum_.x.end()),
                  QVector<double>(spectrum_.y.begin(), spectrum_.y.end()));
  widgetPlot->replot(QCustomPlot::rpRefreshHint);
}

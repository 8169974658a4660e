#include "MolbHistogram.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "QBaseMessageBox.h"
#include "ViewerGlobals.h"
#include "ZunHistogramCurve.h"

extern int LanguageType;

using namespace framescope;

// ---- worker ----

StatWorker::StatWorker(MolbHistogram* owner) : owner_(owner) {}

StatWorker::~StatWorker() {
  requestStop();
  wait();
  QMutexLocker hold(&histogramMutex);
  counts_.block().clear();
}

template <class F>
void StatWorker::withFrame(F&& compute) {
  QReadLocker hold(owner_->source.lock);
  if (hasFramePixels(owner_->source.frame)) compute(*owner_->source.frame);
}

void StatWorker::run() {
  stopRequested_ = false;
  auto& r = owner_->requests;
  while (!stopRequested_) {
    if (r.all.exchange(0)) {
      {
        QReadLocker hold(&frameLock);
        if (owner_->source.refresh) owner_->source.refresh();
      }
      computeHistogram();
      computeFrameStatistics();
      computeLineStatistics();
      computeColumnStatistics();
    }
    if (r.frame.exchange(0)) computeFrameStatistics();
    if (r.line.exchange(0)) computeLineStatistics();
    if (r.column.exchange(0)) computeColumnStatistics();
    msleep(1);
  }
}

void StatWorker::computeHistogram() {
  withFrame([&](const ImageBuffer& f) {
    int averages[4];
    {
      QMutexLocker hold(&histogramMutex);
      channelHistograms(f, {}, counts_, averages);
    }
    {
      QMutexLocker hold(&owner_->resultMutex);
      for (int i = 0; i < 4; ++i) owner_->channelAverages[i] = averages[i];
    }
    emit signal_update_histogram();
  });
}

void StatWorker::publish(bool (*compute)(const ImageBuffer&, const MolbHistogram&, PixelStatistics&),
                         PixelStatistics MolbHistogram::*result, void (StatWorker::*signal)()) {
  withFrame([&](const ImageBuffer& f) {
    PixelStatistics s;
    if (!compute(f, *owner_, s)) return;
    {
      QMutexLocker hold(&owner_->resultMutex);
      owner_->*result = s;
    }
    emit(this->*signal)();
  });
}

void StatWorker::computeFrameStatistics() {
  publish([](const ImageBuffer& f, const MolbHistogram& w, PixelStatistics& s) {
    return frameStatistics(f, w.selection.channelIndex, s);
  }, &MolbHistogram::frameStatistics, &StatWorker::signal_update_frameInfo);
}

void StatWorker::computeLineStatistics() {
  publish([](const ImageBuffer& f, const MolbHistogram& w, PixelStatistics& s) {
    return lineStatistics(f, w.selection.lineIndex, w.selection.channelIndex, s);
  }, &MolbHistogram::lineStatistics, &StatWorker::signal_update_lineInfo);
}

void StatWorker::computeColumnStatistics() {
  publish([](const ImageBuffer& f, const MolbHistogram& w, PixelStatistics& s) {
    return columnStatistics(f, w.selection.columnIndex, w.selection.channelIndex, s);
  }, &MolbHistogram::columnStatistics, &StatWorker::signal_update_columnInfo);
}

// ---- window ----

namespace {

QStringList channelNames(int channelCount) {
  const bool zh = LanguageType == 0;
  if (channelCount == 1) return {zh ? QString::fromUtf8("灰度") : "Gray"};
  QStringList names = zh ? QStringList{QString::fromUtf8("蓝"), QString::fromUtf8("绿"), QString::fromUtf8("红")}
                         : QStringList{"Blue", "Green", "Red"};
  if (channelCount == 4) names << (zh ? QString::fromUtf8("亮度") : "Clear");
  return channelCount == 3 || channelCount == 4 ? names : QStringList{};
}

QLabel* valueLabel(QWidget* parent) {
  auto* l = new QLabel("0", parent);
  l->setFixedSize(60, 20);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

}  // namespace

MolbHistogram::MolbHistogram(QWidget* parent, StatisticsSource src) : QBaseWidget(parent), source(std::move(src)) {
  if (!source.lock) source = ownCopy_.source();
  buildForm();
  adjustToContent();
  setMaximumSize(16777215, 16777215);
  averageNames_[3]->hide();
  averageValues_[3]->hide();
  statWorker_ = std::make_unique<StatWorker>(this);
  connect(comboBox_color, QOverload<int>::of(&QComboBox::activated), this,
          &MolbHistogram::slot_comboBox_color_index_Changed);
  connect(statWorker_.get(), &StatWorker::signal_update_lineInfo, this, &MolbHistogram::slot_update_lineInfo);
  connect(statWorker_.get(), &StatWorker::signal_update_columnInfo, this, &MolbHistogram::slot_update_columnInfo);
  connect(statWorker_.get(), &StatWorker::signal_update_frameInfo, this, &MolbHistogram::slot_update_frameInfo);
  connect(statWorker_.get(), &StatWorker::signal_update_histogram, this, &MolbHistogram::slot_update_histogram);
  connect(lineEdit_lineNumber, &QLineEdit::editingFinished, this, &MolbHistogram::slot_line_editingFinished);
  connect(lineEdit_columnNumber, &QLineEdit::editingFinished, this, &MolbHistogram::slot_column_editingFinished);
}

MolbHistogram::~MolbHistogram() { stopWorker(); }

void MolbHistogram::buildForm() {
  QWidget* content = contentWidget();
  if (content->objectName().isEmpty()) content->setObjectName("MolbHistogram");
  content->resize(555, 652);
  auto* v = new QVBoxLayout(content);
  v->setSpacing(6);
  v->setContentsMargins(11, 11, 11, 11);
  plot_ = new ZunHistogramCurve(content);
  plot_->setObjectName("widgetHistogram");
  plot_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  v->addWidget(plot_);

  groups_[0] = new QGroupBox(content);
  auto* h = new QHBoxLayout(groups_[0]);
  label_color = new QLabel(groups_[0]);
  label_color->setFixedWidth(40);
  comboBox_color = new QComboBox(groups_[0]);
  comboBox_color->setObjectName("comboBox_color");
  comboBox_color->setFixedWidth(70);
  label_line = new QLabel(groups_[0]);
  label_line->setFixedWidth(50);
  lineEdit_lineNumber = new QLineEdit("0", groups_[0]);
  lineEdit_lineNumber->setObjectName("lineEdit_lineNumber");
  label_column = new QLabel(groups_[0]);
  label_column->setFixedWidth(50);
  lineEdit_columnNumber = new QLineEdit("0", groups_[0]);
  lineEdit_columnNumber->setObjectName("lineEdit_columnNumber");
  for (QWidget* w : std::initializer_list<QWidget*>{label_color, comboBox_color, label_line, lineEdit_lineNumber,
                                                     label_column, lineEdit_columnNumber})
    h->addWidget(w);
  v->addWidget(groups_[0]);

  groups_[1] = new QGroupBox(content);
  groups_[1]->setFixedHeight(202);
  auto* grid = new QGridLayout(groups_[1]);
  grid->setSpacing(10);
  for (int c = 0; c < 3; ++c) {
    headLabels_[c] = valueLabel(groups_[1]);
    grid->addWidget(headLabels_[c], 0, c + 1);
  }
  for (int r = 0; r < 5; ++r) {
    rowLabels_[r] = new QLabel(groups_[1]);
    rowLabels_[r]->setFixedSize(115, 20);
    grid->addWidget(rowLabels_[r], r + 1, 0);
    for (int c = 0; c < 3; ++c) {
      static const char* const kRuns[] = {"line", "column", "frame"};
      static const char* const kRows[] = {"Min", "Max", "MaxMin", "Average", "Standard"};
      statisticsLabels_[c][r] = valueLabel(groups_[1]);
      statisticsLabels_[c][r]->setObjectName(QString("label_%1%2").arg(kRuns[c], kRows[r]));
      grid->addWidget(statisticsLabels_[c][r], r + 1, c + 1);
    }
  }
  v->addWidget(groups_[1]);

  groups_[2] = new QGroupBox(content);
  auto* a = new QHBoxLayout(groups_[2]);
  a->setSpacing(2);
  a->setContentsMargins(50, a->contentsMargins().top(), a->contentsMargins().right(), a->contentsMargins().bottom());
  for (int i = 0; i < 4; ++i) {
    averageNames_[i] = new QLabel(groups_[2]);
    averageNames_[i]->setFixedWidth(40);
    averageNames_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    averageValues_[i] = new QLabel("0", groups_[2]);
    averageValues_[i]->setObjectName(QString("label_value") + "RGBC"[i]);
    averageValues_[i]->setFixedWidth(75);
    a->addWidget(averageNames_[i]);
    a->addWidget(averageValues_[i]);
  }
  a->addStretch();
  v->addWidget(groups_[2]);
  retranslateForm();
  fillChannels();
}

void MolbHistogram::retranslateForm() {
  setWindowTitle(tr("Analytics"));
  groups_[0]->setTitle(tr("Color && Coordinates"));
  groups_[1]->setTitle(tr("Statistics"));
  groups_[2]->setTitle(tr("Average Value"));
  label_color->setText(tr("Color:"));
  label_line->setText(tr("Line:"));
  label_column->setText(tr("Column:"));
  const char* heads[] = {QT_TR_NOOP("Line"), QT_TR_NOOP("Column"), QT_TR_NOOP("Frame")};
  for (int c = 0; c < 3; ++c) headLabels_[c]->setText(tr(heads[c]));
  const char* rows[] = {QT_TR_NOOP("Minimum Value:"), QT_TR_NOOP("Maximum Value:"), QT_TR_NOOP("Max-Min:"),
                        QT_TR_NOOP("Average Value:"), QT_TR_NOOP("Standard Deviation:")};
  for (int r = 0; r < 5; ++r) rowLabels_[r]->setText(tr(rows[r]));
  const char* names[] = {QT_TR_NOOP("Red:"), QT_TR_NOOP("Green:"), QT_TR_NOOP("Blue:"), QT_TR_NOOP("Clear:")};
  for (int i = 0; i < 4; ++i) averageNames_[i]->setText(tr(names[i]));
  if (selection.channelCount == 1) averageNames_[0]->setText(tr("Gray:"));
  setTitle(windowTitle());
}

void MolbHistogram::fillChannels() {
  comboBox_color->clear();
  comboBox_color->addItems(channelNames(selection.channelCount));
}

void MolbHistogram::retranslate() {
  retranslateForm();
  plot_->updateZoomLabel();
  const QSignalBlocker block(comboBox_color);
  const int index = comboBox_color->currentIndex();
  fillChannels();
  comboBox_color->setCurrentIndex(index);
}

void MolbHistogram::setLineColumn(int column, int line) {
  if (line == selection.lineIndex && column == selection.columnIndex) return;
  selection.lineIndex = line;
  lineEdit_lineNumber->setText(QString("%1").arg(line));
  requests.line = 1;
  selection.columnIndex = column;
  lineEdit_columnNumber->setText(QString("%1").arg(column));
  requests.column = 1;
}

void MolbHistogram::updateChannels() {
  int channels = selection.channelCount;
  {
    QReadLocker hold(&frameLock);
    if (currentFrame) {
      imageWidth_ = currentFrame->width;
      imageHeight_ = currentFrame->height;
      channels = currentFrame->channels;
    }
  }
  if (channels != selection.channelCount) {
    selection.channelCount = channels;
    fillChannels();
    const bool colour = channels == 3 || channels == 4;
    if (channels == 1) averageNames_[0]->setText(LanguageType == 0 ? QString::fromUtf8("灰度:") : tr("Gray:"));
    if (colour) averageNames_[0]->setText(tr("Red:"));
    if (channels == 1 || colour)
      for (int i = 1; i < 4; ++i) {
        const bool shown = colour && (i < 3 || channels == 4);
        averageNames_[i]->setVisible(shown);
        averageValues_[i]->setVisible(shown);
      }
    selection.channelIndex = 0;
  }
  requests.all = 1;
  plot_->setChannelCount(selection.channelCount);
}

void MolbHistogram::slot_set_pixel_depth(int nDepth) {
  pixelDepth_ = nDepth;
  plot_->setExtraBits(nDepth - 8);
}

void MolbHistogram::slot_comboBox_color_index_Changed(int index) {
  selection.channelIndex = index;
  requests.line = 1;
  requests.column = 1;
  requests.frame = 1;
}

void MolbHistogram::editFinished(QLineEdit* edit, int bound, std::atomic<int>& index, std::atomic<int>& request) {
  if (isHidden()) return;
  const QSignalBlocker block(edit);
  int v = edit->text().toInt();
  if (v >= bound || v < 0) {
    v = v >= bound ? bound - 1 : 0;
    QBaseMessageBox::information(nullptr, tr("Information"), tr("Set value is out of range!"), 0, 0);
  }
  edit->setText(QString("%1").arg(v));
  index = v;
  request = 1;
}

void MolbHistogram::slot_line_editingFinished() {
  editFinished(lineEdit_lineNumber, imageHeight_, selection.lineIndex, requests.line);
}

void MolbHistogram::slot_column_editingFinished() {
  editFinished(lineEdit_columnNumber, imageWidth_, selection.columnIndex, requests.column);
}

void MolbHistogram::showStatistics(const PixelStatistics& s, int column) {
  const int values[4] = {s.minimum, s.maximum, s.maxMin, s.average};
  for (int r = 0; r < 4; ++r) statisticsLabels_[column][r]->setText(QString::number(values[r]));
  statisticsLabels_[column][4]->setText(QString::asprintf("%.2f", s.standardDeviation));
}

void MolbHistogram::slot_update_lineInfo() {
  QMutexLocker hold(&resultMutex);
  showStatistics(lineStatistics, 0);
}

void MolbHistogram::slot_update_columnInfo() {
  QMutexLocker hold(&resultMutex);
  showStatistics(columnStatistics, 1);
}

void MolbHistogram::slot_update_frameInfo() {
  QMutexLocker hold(&resultMutex);
  showStatistics(frameStatistics, 2);
  for (int i = 0; i < 4; ++i) averageValues_[i]->setText(QString::number(channelAverages[i]));
}

void MolbHistogram::slot_update_histogram() {
  {
    QMutexLocker hold(&statWorker_->histogramMutex);
    const auto& set = statWorker_->counts();
    for (int channel = 0; channel < ZunHistogramCurve::kChannels; ++channel)
      plot_->setChannelData(channelCounts(set, channel), analysis::kHistogramBins, channel);
  }
  plot_->refresh();
}

void MolbHistogram::showEvent(QShowEvent* event) {
  QBaseWidget::showEvent(event);
  if (!statWorker_->isRunning()) statWorker_->start();
}

void MolbHistogram::stopWorker() {
  if (!statWorker_) return;
  statWorker_->requestStop();
  waitWithEvents([this] { return !statWorker_->isRunning(); });
}

void MolbHistogram::closeEvent(QCloseEvent* event) {
  stopWorker();
  QBaseWidget::closeEvent(event);
  hide();
  emit signal_close_widget();
}

#include "MolbHistogram.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "QBaseMessageBox.h"
#include "ZunHistogramCurve.h"

extern int LanguageType;

MolbHistogram::MolbHistogram(QWidget* parent, StatisticsSource source) : QBaseWidget(parent) {
  job_.source = source.lock ? std::move(source) : ownCopy_.source();
  QWidget* content = contentWidget();
  if (content->objectName().isEmpty()) content->setObjectName("MolbHistogram");
  content->resize(555, 652);
  auto* v = new QVBoxLayout(content);
  v->setSpacing(6);
  v->setContentsMargins(11, 11, 11, 11);
  plot_ = new ZunHistogramCurve(content);
  plot_->setObjectName("widgetHistogram");
  v->addWidget(plot_);
  form_ = std::make_unique<StatisticsForm>(content, false);
  v->addWidget(form_->coordinates);
  v->addWidget(form_->statistics);
  averages_ = new QGroupBox(content);
  auto* a = new QHBoxLayout(averages_);
  a->setSpacing(2);
  a->setContentsMargins(50, a->contentsMargins().top(), a->contentsMargins().right(), a->contentsMargins().bottom());
  for (int i = 0; i < 4; ++i) {
    averageNames_[i] = new QLabel(averages_);
    averageNames_[i]->setFixedWidth(40);
    averageNames_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    averageValues_[i] = new QLabel("0", averages_);
    averageValues_[i]->setObjectName(QString("label_value") + "RGBC"[i]);
    averageValues_[i]->setFixedWidth(75);
    a->addWidget(averageNames_[i]);
    a->addWidget(averageValues_[i]);
  }
  a->addStretch();
  v->addWidget(averages_);
  retranslate();
  adjustToContent();
  setMaximumSize(16777215, 16777215);
  averageNames_[3]->hide();
  averageValues_[3]->hide();

  statWorker_ = std::make_unique<StatWorker>(job_);
  connect(form_->comboBox_color, QOverload<int>::of(&QComboBox::activated), this,
          &MolbHistogram::slot_comboBox_color_index_Changed);
  connect(statWorker_.get(), &StatWorker::signal_update_lineInfo, this, &MolbHistogram::slot_update_lineInfo);
  connect(statWorker_.get(), &StatWorker::signal_update_columnInfo, this, &MolbHistogram::slot_update_columnInfo);
  connect(statWorker_.get(), &StatWorker::signal_update_frameInfo, this, &MolbHistogram::slot_update_frameInfo);
  connect(statWorker_.get(), &StatWorker::signal_update_histogram, this, &MolbHistogram::slot_update_histogram);
  connect(form_->lineEdit_lineNumber, &QLineEdit::editingFinished, this, &MolbHistogram::slot_line_editingFinished);
  connect(form_->lineEdit_columnNumber, &QLineEdit::editingFinished, this,
          &MolbHistogram::slot_column_editingFinished);
}

MolbHistogram::~MolbHistogram() { statWorker_->stopAndWait(); }

void MolbHistogram::retranslate() {
  setWindowTitle(tr("Analytics"));
  form_->retranslate("MolbHistogram");
  averages_->setTitle(tr("Average Value"));
  const char* names[] = {QT_TR_NOOP("Red:"), QT_TR_NOOP("Green:"), QT_TR_NOOP("Blue:"), QT_TR_NOOP("Clear:")};
  for (int i = 0; i < 4; ++i) averageNames_[i]->setText(tr(names[i]));
  if (job_.channelCount == 1) averageNames_[0]->setText(LanguageType == 0 ? QString::fromUtf8("灰度:") : tr("Gray:"));
  setTitle(windowTitle());
  plot_->updateZoomLabel();
  form_->fillChannels(job_.channelCount, true);
}

void MolbHistogram::setLineColumn(int column, int line) {
  if (line == job_.lineIndex && column == job_.columnIndex) return;
  job_.lineIndex = line;
  form_->lineEdit_lineNumber->setText(QString("%1").arg(line));
  job_.lineRequested = 1;
  job_.columnIndex = column;
  form_->lineEdit_columnNumber->setText(QString("%1").arg(column));
  job_.columnRequested = 1;
}

void MolbHistogram::showAverageRow() {
  const int channels = job_.channelCount;
  const bool colour = channels == 3 || channels == 4;
  if (!colour && channels != 1) return;
  averageNames_[0]->setText(colour ? tr("Red:") : LanguageType == 0 ? QString::fromUtf8("灰度:") : tr("Gray:"));
  for (int i = 1; i < 4; ++i) {
    const bool shown = colour && (i < 3 || channels == 4);
    averageNames_[i]->setVisible(shown);
    averageValues_[i]->setVisible(shown);
  }
}

void MolbHistogram::updateChannels() {
  int channels = job_.channelCount;
  {
    QReadLocker hold(&frameLock);
    if (currentFrame) {
      imageWidth_ = currentFrame->width;
      imageHeight_ = currentFrame->height;
      channels = currentFrame->channels;
    }
  }
  if (channels != job_.channelCount) {
    job_.channelCount = channels;
    form_->fillChannels(channels, false);
    showAverageRow();
    job_.channelIndex = 0;
  }
  job_.allRequested = 1;
  plot_->setChannelCount(job_.channelCount);
}

void MolbHistogram::slot_set_pixel_depth(int nDepth) { plot_->setExtraBits(nDepth - 8); }

void MolbHistogram::slot_comboBox_color_index_Changed(int index) {
  job_.channelIndex = index;
  job_.lineRequested = 1;
  job_.columnRequested = 1;
  job_.frameRequested = 1;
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
  editFinished(form_->lineEdit_lineNumber, imageHeight_, job_.lineIndex, job_.lineRequested);
}

void MolbHistogram::slot_column_editingFinished() {
  editFinished(form_->lineEdit_columnNumber, imageWidth_, job_.columnIndex, job_.columnRequested);
}

void MolbHistogram::slot_update_lineInfo() {
  QMutexLocker hold(&job_.resultMutex);
  form_->showStatistics(job_.lineStatistics, 0);
}

void MolbHistogram::slot_update_columnInfo() {
  QMutexLocker hold(&job_.resultMutex);
  form_->showStatistics(job_.columnStatistics, 1);
}

void MolbHistogram::slot_update_frameInfo() {
  QMutexLocker hold(&job_.resultMutex);
  form_->showStatistics(job_.frameStatistics, 2);
  for (int i = 0; i < 4; ++i) averageValues_[i]->setText(QString::number(job_.channelAverages[i]));
}

void MolbHistogram::slot_update_histogram() {
  QMutexLocker hold(&statWorker_->histogramMutex);
  showCounts(plot_, statWorker_->counts(), nullptr);
}

void MolbHistogram::showEvent(QShowEvent* event) {
  QBaseWidget::showEvent(event);
  if (!statWorker_->isRunning()) statWorker_->start();
}

void MolbHistogram::closeEvent(QCloseEvent* event) {
  statWorker_->stopAndWait();
  QBaseWidget::closeEvent(event);
  hide();
  emit signal_close_widget();
}

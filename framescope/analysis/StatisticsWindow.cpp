/*
 * Ties a statistics worker to the widgets that show its results. User actions store a selection in
 * job_ and then raise request flags; the worker serves them, and its signals lead to slots that
 * show the results under resultMutex. showEvent() starts the worker, closeEvent() and the
 * destructor stop it. buildParts() has to run before the slots do, as plot_ and form_ are empty
 * until then.
 */
#include "StatisticsWindow.h"

#include <QComboBox>
#include <QLineEdit>

#include "QBaseMessageBox.h"
#include "ZunHistogramCurve.h"

StatisticsWindow::StatisticsWindow(QWidget* parent, StatisticsSource source, bool regional) : QBaseWidget(parent) {
  // A source without a lock counts as empty. The replacement points into ownCopy_, which therefore
  // has to outlive the worker.
  job_.source = source.lock ? std::move(source) : ownCopy_.source();
  job_.regional = regional;
  statWorker_ = std::make_unique<StatWorker>(job_);
}

// The derived windows stop the worker first, while their slots still exist.
StatisticsWindow::~StatisticsWindow() { statWorker_->stopAndWait(); }

void StatisticsWindow::buildParts(QWidget* content, bool ratioRow, bool profileColumns) {
  plot_ = new ZunHistogramCurve(content);
  plot_->setObjectName("widgetHistogram");
  form_ = std::make_unique<StatisticsForm>(content, ratioRow, profileColumns);
  // activated comes from a user's choice, so refilling the box from code raises no requests.
  connect(form_->comboBox_color, QOverload<int>::of(&QComboBox::activated), this,
          &StatisticsWindow::slot_comboBox_color_index_Changed);
  connect(statWorker_.get(), &StatWorker::signal_update_lineInfo, this, &StatisticsWindow::slot_update_lineInfo);
  connect(statWorker_.get(), &StatWorker::signal_update_columnInfo, this, &StatisticsWindow::slot_update_columnInfo);
  connect(statWorker_.get(), &StatWorker::signal_update_frameInfo, this, &StatisticsWindow::slot_update_frameInfo);
  connect(statWorker_.get(), &StatWorker::signal_update_histogram, this, &StatisticsWindow::slot_update_histogram);
  connect(form_->lineEdit_lineNumber, &QLineEdit::editingFinished, this, &StatisticsWindow::slot_line_editingFinished);
  connect(form_->lineEdit_columnNumber, &QLineEdit::editingFinished, this,
          &StatisticsWindow::slot_column_editingFinished);
}

void StatisticsWindow::slot_update_lineInfo() {
  QMutexLocker hold(&job_.resultMutex);
  form_->showStatistics(job_.lineStatistics, 0);
}

void StatisticsWindow::slot_update_columnInfo() {
  QMutexLocker hold(&job_.resultMutex);
  form_->showStatistics(job_.columnStatistics, 1);
}

void StatisticsWindow::slot_update_frameInfo() {
  QMutexLocker hold(&job_.resultMutex);
  form_->showStatistics(job_.frameStatistics, 2);
}

void StatisticsWindow::slot_comboBox_color_index_Changed(int index) {
  // The selection is stored before the flags, so a worker that sees a request also finds the new
  // channel.
  job_.channelIndex = index;
  job_.lineRequested = 1;
  job_.columnRequested = 1;
  job_.frameRequested = 1;
}

// A depth of 12 bits gives 4 extra bits, a depth of 8 none.
void StatisticsWindow::slot_set_pixel_depth(int nDepth) { plot_->setExtraBits(nDepth - 8); }

void StatisticsWindow::selectLineColumn(int column, int line) {
  job_.lineIndex = line;
  form_->lineEdit_lineNumber->setText(QString("%1").arg(line));
  job_.lineRequested = 1;
  job_.columnIndex = column;
  form_->lineEdit_columnNumber->setText(QString("%1").arg(column));
  job_.columnRequested = 1;
}

bool StatisticsWindow::adoptChannelCount(int channels) {
  if (channels == job_.channelCount) return false;
  job_.channelCount = channels;
  form_->fillChannels(channels, false);
  // Matches the refilled box, which starts again at its first entry.
  job_.channelIndex = 0;
  return true;
}

void StatisticsWindow::correctEdit(QLineEdit* edit, int low, int high, const QString& complaint,
                                   std::atomic<int>& index, std::atomic<int>& request) {
  // The message box takes the focus from the edit, which would emit editingFinished again and nest
  // this call.
  const QSignalBlocker block(edit);
  // Text that is no number reads as 0. With limits 0 and 1079, "5000" becomes 1079 after the
  // message.
  int v = edit->text().toInt();
  if (v > high || v < low) {
    v = v > high ? high : low;
    QBaseMessageBox::information(nullptr, tr("Information"), complaint, QBaseMessageBox::YesOnly, QBaseMessageBox::Yes);
  }
  edit->setText(QString("%1").arg(v));
  index = v;
  request = 1;
}

void StatisticsWindow::showEvent(QShowEvent* event) {
  QBaseWidget::showEvent(event);
  // A window can be shown again while its worker still runs.
  if (!statWorker_->isRunning()) statWorker_->startWorking();
}

void StatisticsWindow::closeEvent(QCloseEvent* event) {
  // The worker has to be stopped before its frame copy is freed.
  statWorker_->stopAndWait();
  ownCopy_.release();
  QBaseWidget::closeEvent(event);
  hide();
  emit signal_close_widget();
}

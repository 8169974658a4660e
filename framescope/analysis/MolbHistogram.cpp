/*
 * Builds the histogram window, for the plain and the advanced variant alike, and carries data
 * between its controls and the statistics job. Edits and channel changes go into the job as
 * selections and request flags. Results come back through the two update slots, which fill the
 * widgets while holding the mutex that belongs to the data. updateChannels also notes the frame's
 * size, which then limits the line and column numbers the user may enter.
 */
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

MolbHistogram::MolbHistogram(QWidget* parent, StatisticsSource source)
    : StatisticsWindow(parent, std::move(source), false) {
  build(false);
}

MolbHistogram::MolbHistogram(QWidget* parent, bool advanced) : StatisticsWindow(parent, {}, false) {
  // Set before build, whose call to retranslate reads it to choose the title and the form's texts.
  job_.advanced = advanced;
  build(advanced);
}

void MolbHistogram::build(bool advanced) {
  QWidget* content = contentWidget();
  // A name the content already has is kept.
  if (content->objectName().isEmpty()) content->setObjectName(advanced ? "MolbAdvancedHistogram" : "MolbHistogram");
  content->resize(555, advanced ? 671 : 652);
  auto* v = new QVBoxLayout(content);
  layout_ = v;
  v->setSpacing(6);
  v->setContentsMargins(11, 11, 11, 11);
  buildParts(content, false, advanced);
  // The cast is unchecked: the form must lay out its coordinates box with a QHBoxLayout. The
  // advanced window adds its button to this row.
  coordinatesRow_ = static_cast<QHBoxLayout*>(form_->coordinates->layout());
  v->addWidget(plot_);
  v->addWidget(form_->coordinates);
  v->addWidget(form_->statistics);
  averages_ = new QGroupBox(content);
  auto* a = new QHBoxLayout(averages_);
  a->setSpacing(2);
  // Only the left margin is changed; the other three keep the values the layout came with.
  a->setContentsMargins(50, a->contentsMargins().top(), a->contentsMargins().right(), a->contentsMargins().bottom());
  for (int i = 0; i < 4; ++i) {
    averageNames_[i] = new QLabel(averages_);
    // Indexing the literal gives one character, so the names run label_R, label_G, label_B,
    // label_C.
    averageNames_[i]->setObjectName(QString("label_") + "RGBC"[i]);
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
  // After the frame took the content's (empty) title: the title bar shows ours.
  adjustToContent();
  retranslate();
  // 16777215 is Qt's largest widget size, so this lifts any limit set earlier.
  setMaximumSize(16777215, 16777215);
  // The clear pair stays hidden until showAverageRow meets a frame with four channels.
  averageNames_[3]->hide();
  averageValues_[3]->hide();
}

// The worker ends while this window can still take its queued results.
MolbHistogram::~MolbHistogram() { statWorker_->stopAndWait(); }

void MolbHistogram::retranslate() {
  // tr() would look in this class's context, but the advanced title is filed under the derived
  // class.
  setWindowTitle(job_.advanced ? QCoreApplication::translate("MolbAdvancedHistogram", "Advanced Analytics")
                               : tr("Analytics"));
  form_->retranslate(job_.advanced ? "MolbAdvancedHistogram" : "MolbHistogram");
  averages_->setTitle(tr("Average Value"));
  // QT_TR_NOOP only marks the words for the translation tools; the lookup happens in the loop.
  const char* names[] = {QT_TR_NOOP("Red:"), QT_TR_NOOP("Green:"), QT_TR_NOOP("Blue:"), QT_TR_NOOP("Clear:")};
  for (int i = 0; i < 4; ++i) {
    averageNames_[i]->setText(tr(names[i]));
    // The averages show 0 until the next result arrives.
    averageValues_[i]->setText("0");
  }
  if (job_.channelCount == 1) averageNames_[0]->setText(LanguageType == 0 ? QString::fromUtf8("灰度:") : tr("Gray:"));
  setTitle(windowTitle());
  plot_->updateZoomLabel();
  form_->fillChannels(job_.channelCount, true);
}

void MolbHistogram::setLineColumn(int column, int line) {
  // An unchanged position is dropped, so it starts no new selection.
  if (line != job_.lineIndex || column != job_.columnIndex) selectLineColumn(column, line);
}

// Channel counts other than 1, 3 and 4 leave the row as it was. The first pair serves as red or
// gray and so is never hidden here.
void MolbHistogram::showAverageRow() {
  const int channels = job_.channelCount;
  const bool colour = channels == 3 || channels == 4;
  if (!colour && channels != 1) return;
  averageNames_[0]->setText(colour ? tr("Red:") : LanguageType == 0 ? QString::fromUtf8("灰度:") : tr("Gray:"));
  for (int i = 1; i < 4; ++i) {
    // Green and blue need a colour frame, clear needs four channels: with three channels i = 3
    // gives false, and with one channel all three are hidden.
    const bool shown = colour && (i < 3 || channels == 4);
    averageNames_[i]->setVisible(shown);
    averageValues_[i]->setVisible(shown);
  }
}

void MolbHistogram::updateChannels() {
  // Without a frame the job's own count stands, and the size noted earlier stays in force.
  int channels = job_.channelCount;
  {
    QReadLocker hold(&frameLock);
    if (currentFrame) {
      imageWidth_ = currentFrame->width;
      imageHeight_ = currentFrame->height;
      channels = currentFrame->channels;
    }
  }
  if (adoptChannelCount(channels)) showAverageRow();
  // Requested even when the channel count is unchanged, since the frame's size may differ.
  job_.allRequested = 1;
  plot_->setChannelCount(job_.channelCount);
}

void MolbHistogram::slot_line_editingFinished() {
  // editingFinished also fires when the field loses focus, so a hidden window must not check its
  // entry. Numbers count from 0, hence the limit of height - 1.
  if (!isHidden())
    correctEdit(form_->lineEdit_lineNumber, 0, imageHeight_ - 1, tr("Set value is out of range!"), job_.lineIndex,
                job_.lineRequested);
}

void MolbHistogram::slot_column_editingFinished() {
  if (!isHidden())
    correctEdit(form_->lineEdit_columnNumber, 0, imageWidth_ - 1, tr("Set value is out of range!"), job_.columnIndex,
                job_.columnRequested);
}

void MolbHistogram::slot_update_frameInfo() {
  StatisticsWindow::slot_update_frameInfo();
  QMutexLocker hold(&job_.resultMutex);
  for (int i = 0; i < 4; ++i) averageValues_[i]->setText(QString::number(job_.channelAverages[i]));
}

void MolbHistogram::slot_update_histogram() {
  // Held until showCounts returns, so the counts stay in place while the plot takes them.
  QMutexLocker hold(&statWorker_->histogramMutex);
  showCounts(plot_, statWorker_->counts(), nullptr);
}

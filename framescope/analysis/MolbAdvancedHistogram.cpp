/*
 * Adds a pixel capture and a column spectrum to the histogram window. Start stores the condition
 * and the value in the job and arms it; a hit comes back from the statistics worker as a signal,
 * whose slot stops the acquisition, puts the worker's frame on display, moves the view to the
 * pixel and disarms the job. The overrides for column and channel changes run the base version
 * first and then refresh the spectrum, which is skipped while its window is hidden.
 */
#include "MolbAdvancedHistogram.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ZunFftWidget.h"

using namespace framescope;

namespace {
// The index is the value stored as the capture condition, 0 for Equal to 3 for Unequal, and the
// words are also the translation keys.
const char* const kConditions[4] = {"Equal", "Greater", "Less", "Unequal"};
}  // namespace

MolbAdvancedHistogram::MolbAdvancedHistogram(QWidget* parent, CaptureHooks hooks)
    : MolbHistogram(parent, true), hooks_(std::move(hooks)) {
  // The base constructor has already built the form and its coordinates row, so the button can
  // join them here.
  fftButton_ = new QPushButton(form_->coordinates);
  fftButton_->setObjectName("pushButtonFFT");
  fftButton_->setFixedSize(35, 30);
  coordinatesRow_->addWidget(fftButton_);

  auto* capture = new QHBoxLayout;
  capture->setSpacing(10);
  for (int i = 0; i < 4; ++i) {
    conditions_[i] = new QRadioButton(contentWidget());
    conditions_[i]->setObjectName(QString("radioButton_type%1").arg(i));
    capture->addWidget(conditions_[i]);
  }
  // Radio buttons with the same parent exclude each other, so from here on one condition stays
  // selected.
  conditions_[0]->setChecked(true);
  capture->addStretch();
  valueLabel_ = new QLabel(contentWidget());
  valueLabel_->setObjectName("label_4");
  spinBox_value = new QSpinBox(contentWidget());
  spinBox_value->setObjectName("spinBox_value");
  spinBox_value->setRange(0, 65535);
  spinBox_value->setValue(128);
  capture->addWidget(valueLabel_);
  capture->addWidget(spinBox_value);
  capture->addStretch();
  pushButton_start = new QPushButton(contentWidget());
  pushButton_stop = new QPushButton(contentWidget());
  pushButton_start->setObjectName("pushButton_start");
  pushButton_stop->setObjectName("pushButton_stop");
  for (QPushButton* b : {pushButton_start, pushButton_stop}) {
    b->setFixedSize(45, 45);
    capture->addWidget(b);
  }
  pushButton_stop->setEnabled(false);
  layout_->addLayout(capture);

  fftWidget_ = new ZunFftWidget(this);
  fftWidget_->hide();
  connect(statWorker_.get(), &StatWorker::signal_stop_capturePixel, this,
          &MolbAdvancedHistogram::slot_stop_capturePixel);
  connect(pushButton_start, &QPushButton::clicked, this, &MolbAdvancedHistogram::slot_button_start);
  connect(pushButton_stop, &QPushButton::clicked, this, &MolbAdvancedHistogram::slot_button_stop);
  connect(fftButton_, &QPushButton::clicked, this, &MolbAdvancedHistogram::slotPushButtonFFT);
  // After the frame took the content's (empty) title: the title bar shows ours.
  adjustToContent();
  // During base construction a virtual call reaches only the base version, so the widgets added
  // here get their texts from this call.
  retranslate();
}

// The base destructor stops the worker too, but it runs only after hooks_ and the other members of
// this class are gone.
MolbAdvancedHistogram::~MolbAdvancedHistogram() { statWorker_->stopAndWait(); }

void MolbAdvancedHistogram::retranslate() {
  MolbHistogram::retranslate();
  if (!fftButton_) return;
  fftButton_->setText(tr("FFT"));
  for (int i = 0; i < 4; ++i) conditions_[i]->setText(tr(kConditions[i]));
  valueLabel_->setText(tr("Value:"));
  pushButton_start->setText(tr("Start"));
  pushButton_stop->setText(tr("Stop"));
}

// Selects the position even when it is unchanged, then brings the spectrum in line with the new
// column.
void MolbAdvancedHistogram::setLineColumn(int column, int line) {
  selectLineColumn(column, line);
  updateColumnFft();
}

void MolbAdvancedHistogram::updateChannels() {
  MolbHistogram::updateChannels();
  updateColumnFft();
}

void MolbAdvancedHistogram::slot_column_editingFinished() {
  MolbHistogram::slot_column_editingFinished();
  updateColumnFft();
}

void MolbAdvancedHistogram::slot_update_frameInfo() {
  MolbHistogram::slot_update_frameInfo();
  // Locked only after the base call has returned, because the base version takes the same mutex
  // itself.
  QMutexLocker hold(&job_.resultMutex);
  form_->showProfileStatistics(job_.columnMeanStatistics, 0);
  form_->showProfileStatistics(job_.columnRmsStatistics, 1);
}

void MolbAdvancedHistogram::slot_button_start() {
  for (int i = 0; i < 4; ++i)
    if (conditions_[i]->isChecked()) {
      job_.captureCondition = i;
      break;
    }
  job_.captureValue = spinBox_value->value();
  // Armed last, so an armed job already carries this run's condition and value.
  job_.captureArmed = true;
  pushButton_start->setEnabled(false);
  pushButton_stop->setEnabled(true);
}

// Serves the Stop button and also ends a successful capture, so both leave the window ready for
// another start.
void MolbAdvancedHistogram::slot_button_stop() {
  job_.captureArmed = false;
  job_.captureHit = false;
  pushButton_start->setEnabled(true);
  pushButton_stop->setEnabled(false);
}

void MolbAdvancedHistogram::slot_stop_capturePixel() {
  // Each hook may be empty, and calling an empty std::function throws.
  if (hooks_.stopAcquisition) hooks_.stopAcquisition();
  {
    // The frame that holds the pixel becomes the displayed one.
    QWriteLocker frame(&frameLock);
    QReadLocker copy(job_.source.lock);
    if (currentFrame && hasFramePixels(job_.source.frame)) cloneImageBuffer(*job_.source.frame, *currentFrame);
  }
  int x, y;
  {
    // The coordinates are copied out, so the hooks run without the result mutex held.
    QMutexLocker hold(&job_.resultMutex);
    x = job_.captureColumn;
    y = job_.captureLine;
  }
  if (hooks_.refreshFrame) hooks_.refreshFrame();
  if (hooks_.gotoPixel) hooks_.gotoPixel(x, y);
  slot_button_stop();
}

void MolbAdvancedHistogram::slotPushButtonFFT() {
  // Shown first, because updateColumnFft does nothing for a hidden window.
  fftWidget_->show();
  updateColumnFft();
}

void MolbAdvancedHistogram::updateColumnFft() {
  if (!fftWidget_ || !fftWidget_->isVisible()) return;
  const int column = job_.columnIndex, channel = job_.channelIndex;
  {
    QReadLocker hold(&frameLock);
    if (!hasFramePixels(currentFrame)) return;
    const analysis::FrameView view = frameViewOf(*currentFrame);
    // A column or channel the frame does not have leaves the last spectrum standing.
    if (column < 0 || column >= view.width || channel < 0 || channel >= view.channels) return;
    columnProfile_.resize(view.height);
    // The column is copied so that the frame lock is free again before the spectrum is worked out.
    for (int y = 0; y < view.height; ++y) columnProfile_[y] = view.sample(column, y, channel);
  }
  fftWidget_->showColumnSpectrum(columnProfile_.data(), static_cast<int>(columnProfile_.size()), column);
}

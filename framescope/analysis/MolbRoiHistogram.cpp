/*
 * Lays out the region window on top of StatisticsWindow and feeds its worker. updateChannels
 * stores a new region in the shared job and raises a request; the worker's counts and statistics
 * are then shown by slot_update_histogram and slot_update_frameInfo. The job's region and results
 * are guarded by resultMutex, the two count sets by histogramMutex. The Set and Whole Area buttons
 * do not change the region here: they call setRoi_, and roiRect_ changes only through
 * updateChannels.
 */
#include "MolbRoiHistogram.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "QBaseMessageBox.h"
#include "ZunHistogramCurve.h"

namespace {
// The position is the label index: 0 to 2 form the first row, 3 to 5 the second. showArea writes
// by these indices, so a reordering must change both.
const char* const kAreaCaptions[6] = {"X Start:", "X Stop:", "Pixel Area:", "Y Start:", "Y Stop:", "Actual Area:"};
const char* const kSpinCaptions[4] = {"X Start:", "Y Start:", "X Stop:", "Y Stop:"};
const char* const kModes[3] = {"Frame", "Odd", "Even"};
}  // namespace

MolbRoiHistogram::MolbRoiHistogram(QWidget* parent, StatisticsSource source, SetRoi setRoi)
    : StatisticsWindow(parent, std::move(source), true), setRoi_(std::move(setRoi)) {
  QWidget* content = contentWidget();
  if (content->objectName().isEmpty()) content->setObjectName("MolbRoiHistogram");
  content->resize(519, 737);
  auto* v = new QVBoxLayout(content);

  auto* modeRow = new QHBoxLayout;
  modeRow->setSpacing(25);
  chooseLabel_ = new QLabel(content);
  chooseLabel_->setObjectName("label_4");
  modeRow->addWidget(chooseLabel_);
  static const char* const kModeNames[3] = {"radioButton_frame", "radioButton_odd", "radioButton_even"};
  for (int i = 0; i < 3; ++i) {
    modes_[i] = new QRadioButton(content);
    modes_[i]->setObjectName(kModeNames[i]);
    modeRow->addWidget(modes_[i]);
    connect(modes_[i], &QRadioButton::clicked, this, &MolbRoiHistogram::slot_mode_select);
  }
  // setChecked does not emit clicked, so slot_mode_select does not run here, before buildParts has
  // made the plot ready.
  modes_[0]->setChecked(true);
  modeRow->addStretch();
  v->addLayout(modeRow);

  areaGroup_ = new QGroupBox(content);
  auto* area = new QVBoxLayout(areaGroup_);
  static const char* const kAreaNames[6] = {"labelXStart", "labelXStop", "labelAreaPixel",
                                            "labelYStart", "labelYStop", "labelAreaActual"};
  for (int row = 0; row < 2; ++row) {
    auto* h = new QHBoxLayout;
    for (int i = row * 3; i < row * 3 + 3; ++i) {
      areaCaptions_[i] = new QLabel(areaGroup_);
      areaCaptions_[i]->setFixedWidth(i % 3 == 2 ? 75 : 50);
      areaValues_[i] = new QLabel("0", areaGroup_);
      areaValues_[i]->setObjectName(kAreaNames[i]);
      if (i % 3 == 2)
        areaValues_[i]->setMinimumWidth(120);
      else
        areaValues_[i]->setFixedWidth(60);
      h->addWidget(areaCaptions_[i]);
      h->addWidget(areaValues_[i]);
    }
    area->addLayout(h);
  }
  auto* edits = new QHBoxLayout;
  for (int g = 0; g < 2; ++g) {
    auto* grid = new QGridLayout;
    for (int r = 0; r < 2; ++r) {
      // Each group holds one corner: g = 1, r = 0 gives 2, the stop x, in the order start x, start
      // y, stop x, stop y.
      const int i = g * 2 + r;
      spinCaptions_[i] = new QLabel(areaGroup_);
      spinCaptions_[i]->setFixedWidth(50);
      spins_[i] = new QSpinBox(areaGroup_);
      // A spin box ends at 99 by default, which would clamp larger coordinates.
      spins_[i]->setRange(0, 2147483647);
      spins_[i]->setFixedWidth(75);
      grid->addWidget(spinCaptions_[i], r, 0);
      grid->addWidget(spins_[i], r, 1);
    }
    edits->addLayout(grid);
    edits->addStretch();
  }
  auto* buttons = new QVBoxLayout;
  wholeButton_ = new QPushButton(areaGroup_);
  setButton_ = new QPushButton(areaGroup_);
  for (QPushButton* b : {wholeButton_, setButton_}) {
    b->setFixedWidth(100);
    buttons->addWidget(b);
  }
  edits->addLayout(buttons);
  area->addLayout(edits);
  v->addWidget(areaGroup_);

  buildParts(content, true);
  v->addWidget(plot_);
  v->addWidget(form_->coordinates);
  v->addWidget(form_->statistics);
  // After the frame took the content's (empty) title: the title bar shows ours.
  adjustToContent();
  // Must follow buildParts and the loops above, since it sets texts on all these widgets without
  // null checks.
  retranslate();
  setMaximumSize(16777215, 16777215);

  connect(wholeButton_, &QPushButton::clicked, this, &MolbRoiHistogram::slot_button_clicked_allWhole);
  connect(setButton_, &QPushButton::clicked, this, &MolbRoiHistogram::slot_button_clicked_set);
}

// Ends the worker thread while the labels and overridden slots of this class still exist.
MolbRoiHistogram::~MolbRoiHistogram() { statWorker_->stopAndWait(); }

void MolbRoiHistogram::retranslate() {
  setWindowTitle(tr("ROI Analytics"));
  chooseLabel_->setText(tr("Choose statistics:"));
  for (int i = 0; i < 3; ++i) modes_[i]->setText(tr(kModes[i]));
  areaGroup_->setTitle(tr("ROI Area"));
  for (int i = 0; i < 6; ++i) {
    areaCaptions_[i]->setText(tr(kAreaCaptions[i]));
    areaValues_[i]->setText("0");
  }
  for (int i = 0; i < 4; ++i) spinCaptions_[i]->setText(tr(kSpinCaptions[i]));
  wholeButton_->setText(tr("Whole Area"));
  setButton_->setText(tr("Set"));
  form_->retranslate("MolbRoiHistogram");
  setTitle(windowTitle());
  plot_->updateZoomLabel();
  form_->fillChannels(job_.channelCount, true);
}

void MolbRoiHistogram::setRatioVisible(bool visible) {
  form_->ratioCaption->setVisible(visible);
  form_->ratioValue->setVisible(visible);
}

// Only stores the scale: the area label follows at the next showArea.
void MolbRoiHistogram::setPixelScale(int pixelLength, int unit) {
  pixelLength_ = pixelLength;
  unit_ = unit;
}

void MolbRoiHistogram::showRoiArea(int left, int top, int right, int bottom) {
  // A region one pixel wide or high still holds its pixels.
  const int64_t w = right - left + 1, h = bottom - top + 1;
  // Both corners are inclusive, so 10 to 19 gives a width of 10; a reversed pair gives zero or
  // less and counts as no pixels.
  showArea(left, top, right, bottom, w > 0 && h > 0 ? w * h : 0);
}

void MolbRoiHistogram::showArea(int left, int top, int right, int bottom, int64_t pixels) {
  const int corners[4] = {left, right, top, bottom};
  // Maps left, right, top, bottom to their labels; the skipped cells 2 and 5 take the pixel count
  // and the physical area.
  const int cells[4] = {0, 1, 3, 4};
  for (int i = 0; i < 4; ++i) areaValues_[cells[i]]->setText(QString::asprintf("%d", corners[i]));
  areaValues_[2]->setText(QString::number(pixels));
  static const char* const kUnits[] = {"%.2f um\u00b2", "%.2f mm\u00b2", "%.2f cm\u00b2"};
  // Computed in double, so the product cannot overflow an int. A pixel length of 3 and 200 pixels
  // give 3 * 3 * 200 = 1800.
  const double actual = static_cast<double>(pixelLength_) * pixelLength_ * static_cast<double>(pixels);
  areaValues_[5]->setText(unit_ >= 0 && unit_ < 3 ? QString::asprintf(kUnits[unit_], actual) : QString());
}

void MolbRoiHistogram::updateChannels(QRect roi, bool updateEdits) {
  if (roi.width() >= 1 && roi.height() >= 1) {
    {
      // The worker reads the four corners under this mutex, so it cannot see half of an update.
      // They stay inclusive here; it adds 1 to right and bottom for its own rectangle.
      QMutexLocker hold(&job_.resultMutex);
      roiRect_ = roi;
      job_.roiLeft = roi.left(), job_.roiTop = roi.top(), job_.roiRight = roi.right(), job_.roiBottom = roi.bottom();
    }
    int channels = job_.channelCount;
    {
      // Without a current frame the job's present channel count is kept.
      QReadLocker hold(&frameLock);
      if (currentFrame) channels = currentFrame->channels;
    }
    adoptChannelCount(channels);
    // Raised after the corners are stored: the worker clears this flag first and then reads them,
    // so the request is served with the new region.
    job_.allRequested = 1;
    if (updateEdits) {
      const int values[4] = {roi.left(), roi.top(), roi.right(), roi.bottom()};
      for (int i = 0; i < 4; ++i) spins_[i]->setValue(values[i]);
      showRoiArea(roi.left(), roi.top(), roi.right(), roi.bottom());
    }
    plot_->setChannelCount(job_.channelCount);
    return;
  }
  {
    // Held for the clearing only, as slot_update_histogram below locks the same mutex itself.
    QMutexLocker hold(&statWorker_->histogramMutex);
    statWorker_->counts().Clear();
    statWorker_->oddCounts().Clear();
  }
  if (updateEdits) {
    for (QSpinBox* s : spins_) s->setValue(0);
    showArea(0, 0, 0, 0, 0);  // no region, no pixels
  }
  slot_update_histogram();
}

void MolbRoiHistogram::setLineColumn(int column, int line) {
  // Positions outside the region are ignored; its edge pixels belong to it.
  if (roiRect_.contains(column, line)) selectLineColumn(column, line);
}

// The boxes of "Set": their Yes button is not the default one.
void MolbRoiHistogram::information(const char* text) {
  QBaseMessageBox::information(nullptr, tr("Information"), tr(text), QBaseMessageBox::YesOnly,
                               QBaseMessageBox::NoButton);
}

void MolbRoiHistogram::slot_line_editingFinished() {
  // editingFinished also fires when the edit loses focus, so a hidden window skips the range
  // check, and so does one that has no region yet. Both limits are inclusive.
  if (!isHidden() && roiRect_.width() >= 1 && roiRect_.height() >= 1)
    correctEdit(form_->lineEdit_lineNumber, roiRect_.top(), roiRect_.bottom(), tr("Set value is out of roi range!"),
                job_.lineIndex, job_.lineRequested);
}

void MolbRoiHistogram::slot_column_editingFinished() {
  if (!isHidden() && roiRect_.width() >= 1 && roiRect_.height() >= 1)
    correctEdit(form_->lineEdit_columnNumber, roiRect_.left(), roiRect_.right(), tr("Set value is out of roi range!"),
                job_.columnIndex, job_.columnRequested);
}

void MolbRoiHistogram::slot_button_clicked_allWhole() {
  // With the last argument true the whole image is asked for, and the answer is not used.
  if (setRoi_) setRoi_(0, 0, 0, 0, true);
}

void MolbRoiHistogram::slot_button_clicked_set() {
  const int x0 = spins_[0]->value(), y0 = spins_[1]->value(), x1 = spins_[2]->value(), y1 = spins_[3]->value();
  if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1) {
    information(QT_TR_NOOP("Please check if the Settings are correct !"));
    return;
  }
  // A missing callback counts as a refusal and shows the same box.
  if (!setRoi_ || !setRoi_(x0, y0, x1 - x0, y1 - y0, false)) information(QT_TR_NOOP("Setting out of range, please reset !"));
}

void MolbRoiHistogram::slot_update_frameInfo() {
  StatisticsWindow::slot_update_frameInfo();
  // Locked only after the base slot has returned, then held while the worker's frame statistics
  // are read.
  QMutexLocker hold(&job_.resultMutex);
  const framescope::PixelStatistics& s = job_.frameStatistics;
  const analysis::MaxMinRatio ratio = analysis::RatioOf({s.minimum, s.maximum, s.maxMin, s.average, 0});
  static const char* const kColours[] = {"color:#000000;", "color:#007f3f;", "color:#ff0015;"};
  // colorClass must stay within 0 to 2, the entries of kColours.
  form_->ratioValue->setStyleSheet(kColours[ratio.colorClass]);
  form_->ratioValue->setText(QString::asprintf("%.3f", ratio.ratio));
}

// The worker keeps odd and even columns apart, so a mode change only redraws the stored counts and
// needs no new pass.
void MolbRoiHistogram::slot_mode_select() { slot_update_histogram(); }

void MolbRoiHistogram::slot_update_histogram() {
  // Held while the counts are drawn, because the worker refills both sets under it. For a region
  // counts() has the even columns only, so Frame hands over both sets.
  QMutexLocker hold(&statWorker_->histogramMutex);
  if (modes_[0]->isChecked())
    showCounts(plot_, statWorker_->counts(), &statWorker_->oddCounts());
  else
    showCounts(plot_, modes_[1]->isChecked() ? statWorker_->oddCounts() : statWorker_->counts(), nullptr);
}

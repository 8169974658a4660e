/*
 * Turns an 8-bit single-channel frame into a luminance map, shows it in false colours beside a
 * colour bar, and averages it over a rectangle or nine circles. updateFromCurrentFrame() copies
 * the frame and raises a flag; meterTask(), on a pool thread, computes, colours and averages, and
 * reports by signals. The map lies in the calibration's buffer or, without a calibration, in
 * fileMap_, and map() and pointCount() make that choice. computeMutex covers the map while it is
 * computed, loaded or saved, imageLock the frame copy, rangeMutex_ the value ranges and roiMutex_
 * the rectangle.
 */
#include "ZunLuminanceMeterWgt.h"

#include <QTimer>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

#include "ImageBuffer.h"
#include "KitScale.h"
#include "QBaseFileDialog.h"
#include "QBaseMessageBox.h"
#include "QCustomPictureWidget.h"
#include "QZunColorBar.h"
#include "ViewerGlobals.h"

namespace {

QString meterText(const char* text) {
  return QCoreApplication::translate("ZunLuminanceMeterWgt", text);
}
QString setText(const char* text) {
  return QCoreApplication::translate("ZunLuminanceMeterSetWgt", text);
}

// The values behind meterBindings() until its pointers are set to others. Nominal and current
// exposure start equal, so their ratio in luminanceScale() starts at 1.
struct OwnValues {
  bool adaptive = false, circle = false;
  int startX = 10, startY = 10, spacingX = 10, spacingY = 10, offsetX = 10, offsetY = 10,
      radius = 10;
  double focal = 80.0, working = 1300.0, nominal = 42000.0;
  int exposure = 42000;
};

}  // namespace

// Returns a reference, so a caller can point the entries at its own settings. The entries are
// dereferenced without a test throughout, so each has to point to a live value.
MeterBindings& meterBindings() {
  static OwnValues own;
  static MeterBindings bindings{&own.adaptive, &own.circle,  &own.startX,  &own.startY,
                                &own.spacingX, &own.spacingY, &own.offsetX, &own.offsetY,
                                &own.radius,   &own.focal,    &own.working, &own.nominal,
                                &own.exposure, [] { return QByteArray(); }};
  return bindings;
}

int effectiveCircleRadius(double f, double d) {
  // Written as a negation so that a NaN is turned away too. Past this test d - f is above zero.
  if (!(f < d)) return 0;
  // For f = 80 and d = 1300 this is 0.12278 * 1300 * (80 / 1220) / 0.00376 = 2783.7, cut to 2783.
  return static_cast<int>(std::tan(0.12217304555555557) * d * (f / (d - f)) / 0.00376);
}

// ---------------------------------------------------------------- settings window

ZunLuminanceMeterSetWgt::ZunLuminanceMeterSetWgt(QWidget* parent) : QBaseWidget(parent) {
  QWidget* form = contentWidget();
  if (form->objectName().isEmpty()) form->setObjectName("ZunLuminanceMeterSetWgt");
  form->resize(363, 302);
  auto* column = new QVBoxLayout(form);
  column->setObjectName("verticalLayout");
  column->setSpacing(20);
  column->setContentsMargins(20, 20, 20, 20);
  auto label = [form](const char* name) {
    auto* l = new QLabel(form);
    l->setObjectName(name);
    l->setFixedWidth(60);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  auto spin = [form](const char* name) {
    auto* s = new QSpinBox(form);
    s->setObjectName(name);
    s->setMinimumWidth(72);
    s->setRange(0, 16384);
    return s;
  };
  auto spacer = [] { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); };
  auto* first = new QHBoxLayout;
  first->setContentsMargins(0, 0, 0, 0);
  // A label without text that only fills the caption column, so the check box lines up with the
  // spin boxes below.
  circleIndent_ = label("labelStartAxisX_2");
  first->addWidget(circleIndent_);
  checkBoxCircle = new QCheckBox(form);
  checkBoxCircle->setObjectName("checkBoxCircle");
  first->addWidget(checkBoxCircle);
  first->addItem(spacer());
  column->addLayout(first);
  // Rows of (label, spin box) pairs; the second pair is optional.
  struct Pair {
    const char *label, *spin;
    QSpinBox** box;
  };
  const Pair rows[4][2] = {
      {{"labelStartAxisX", "spinBoxStartAxisX", &spinBoxStartAxisX},
       {"labelStartAxisY", "spinBoxStartAxisY", &spinBoxStartAxisY}},
      {{"labelRadius", "spinBoxRadius", &spinBoxRadius}, {}},
      {{"labelSpacingX", "spinBoxSpacingX", &spinBoxSpacingX},
       {"labelSpacingY", "spinBoxSpacingY", &spinBoxSpacingY}},
      {{"labelOffsetX", "spinBoxOffsetX", &spinBoxOffsetX},
       {"labelOffsetY", "spinBoxOffsetY", &spinBoxOffsetY}}};
  // labels_ is filled in the order of the rows, skipping the missing pair. retranslate() relies on
  // that order: start X and Y, radius, spacing X and Y, offset X and Y.
  int labelIndex = 0;
  for (const auto& row : rows) {
    auto* line = new QHBoxLayout;
    for (int k = 0; k < 2; ++k) {
      if (!row[k].label) continue;
      if (k == 1) line->addItem(spacer());
      labels_[labelIndex++] = label(row[k].label);
      line->addWidget(labels_[labelIndex - 1]);
      *row[k].box = spin(row[k].spin);
      line->addWidget(*row[k].box);
    }
    // The radius row has a single pair, so the spacer fills the rest of the line and keeps the box
    // from stretching.
    if (!row[1].label) line->addItem(spacer());
    column->addLayout(line);
  }
  column->addItem(new QSpacerItem(20, 44, QSizePolicy::Minimum, QSizePolicy::Expanding));
  auto* buttons = new QHBoxLayout;
  buttons->addItem(spacer());
  pushButtonOk = new QPushButton(form);
  pushButtonOk->setObjectName("pushButtonOk");
  pushButtonOk->setMinimumWidth(75);
  buttons->addWidget(pushButtonOk);
  column->addLayout(buttons);
  retranslate();
  adjustToContent();
  connect(pushButtonOk, &QPushButton::clicked, this, &ZunLuminanceMeterSetWgt::SlotBtnConfig);
}

void ZunLuminanceMeterSetWgt::retranslate() {
  contentWidget()->setWindowTitle(setText("Luminance Meter Config"));
  checkBoxCircle->setText(setText("Circle"));
  static const char* kLabels[7] = {"Start X:",   "Start Y:",  "Radius:",  "Spacing X:",
                                   "Spacing Y:", "Offset X:", "Offset Y:"};
  for (int i = 0; i < 7; ++i) labels_[i]->setText(setText(kLabels[i]));
  // The empty indent label is fitted along with the captions, otherwise the check box would drift
  // out of line when a translation needs more width.
  std::vector<QLabel*> labels(std::begin(labels_), std::end(labels_));
  labels.push_back(circleIndent_);
  fitLabelWidths(labels, 60);
  pushButtonOk->setText(setText("Config"));
  setTitle(contentWidget()->windowTitle());
}

// Loads the bound values at each showing, so changes that were not confirmed with the button are
// gone the next time. A bound value outside 0 to 16384 is clamped by its spin box.
void ZunLuminanceMeterSetWgt::showEvent(QShowEvent* event) {
  const MeterBindings& b = meterBindings();
  checkBoxCircle->setChecked(*b.circle);
  spinBoxStartAxisX->setValue(*b.startX);
  spinBoxStartAxisY->setValue(*b.startY);
  spinBoxSpacingX->setValue(*b.spacingX);
  spinBoxSpacingY->setValue(*b.spacingY);
  spinBoxRadius->setValue(*b.radius);
  spinBoxOffsetX->setValue(*b.offsetX);
  spinBoxOffsetY->setValue(*b.offsetY);
  QBaseWidget::showEvent(event);
}

void ZunLuminanceMeterSetWgt::SlotBtnConfig() {
  const MeterBindings& b = meterBindings();
  *b.circle = checkBoxCircle->isChecked();
  *b.startX = spinBoxStartAxisX->value();
  *b.startY = spinBoxStartAxisY->value();
  *b.spacingX = spinBoxSpacingX->value();
  *b.spacingY = spinBoxSpacingY->value();
  *b.radius = spinBoxRadius->value();
  *b.offsetX = spinBoxOffsetX->value();
  *b.offsetY = spinBoxOffsetY->value();
  // Comes after all values are stored, because SlotPictureCircle() reads them back from the
  // bindings.
  emit SignalUpdateCircle();
}

// ---------------------------------------------------------------- meter

ZunLuminanceMeterWgt::ZunLuminanceMeterWgt(QWidget* parent)
    : ZunLuminanceMeterWgt(parent, MeterSetup{}) {}

// calibration_ is built from the member setup_, as the parameter has been moved from by then. This
// needs setup_ to be declared before calibration_.
ZunLuminanceMeterWgt::ZunLuminanceMeterWgt(QWidget* parent, MeterSetup setup)
    : QBaseWidget(parent), setup_(std::move(setup)), calibration_(setup_.directory, setup_.layout()) {
  // An empty result means that the dialog was cancelled; the slots that ask for a path then do
  // nothing.
  askPath = [this](const QString& title, const QString& filter, bool save) {
    return save ? QBaseFileDialog::getSaveFileName(this, title, QString(), filter, QString())
                : QBaseFileDialog::getOpenFileName(this, title, QString(), filter, QString());
  };
  meterFrame = new ImageBuffer;
  buildForm();
  // These signals are emitted on the pool thread, while the receiver lives on the GUI thread. The
  // default connection type therefore queues them, and the widgets are touched on the GUI thread
  // alone.
  connect(this, &ZunLuminanceMeterWgt::SignalShowImage, this, &ZunLuminanceMeterWgt::onShowImage);
  connect(this, &ZunLuminanceMeterWgt::SignalUpdateAverageValue, this,
          [this](double value) { labelAverageValue->setText(QString::number(value, 'f', 2)); });
  connect(this, &ZunLuminanceMeterWgt::SignalUpdateSignalInsensity, this,
          [this](int percent) { labelSignalIntensity->setText(QString::number(percent) + "%"); });
  // Without the meter files neither the settings window nor the task exists, so other methods test
  // settingsWidget before they use it.
  if (MeterCalibration::hasMeterFiles(setup_.directory)) {
    settingsWidget = new ZunLuminanceMeterSetWgt(this);
    // The Window flag makes it a window of its own, although this one remains its parent and
    // deletes it.
    settingsWidget->setWindowFlags(settingsWidget->windowFlags() | Qt::Window);
    connect(settingsWidget, &ZunLuminanceMeterSetWgt::SignalUpdateCircle, this,
            &ZunLuminanceMeterWgt::SlotPictureCircle);
    // Started last, because the task uses the picture widget and the colour bar that buildForm()
    // creates.
    task = QtConcurrent::run([this] { meterTask(); });
  }
}

ZunLuminanceMeterWgt::~ZunLuminanceMeterWgt() {
  // The task looks at the flag once per round, so the wait lasts until the step under way is done.
  // Only then may the calibration and the frame be freed, as that step reads both.
  taskRunning = false;
  while (task.isRunning()) QThread::msleep(1);
  calibration_.releaseCalibration();
  releaseImageBuffer(meterFrame);
}

void ZunLuminanceMeterWgt::buildForm() {
  QWidget* form = contentWidget();
  if (form->objectName().isEmpty()) form->setObjectName("ZunLuminanceMeterWgt");
  form->resize(863, 609);
  form->setMinimumWidth(830);
  auto* verticalLayout = new QVBoxLayout(form);
  verticalLayout->setObjectName("verticalLayout");
  auto* row = new QHBoxLayout;
  row->setObjectName("horizontalLayout");
  row->setSpacing(2);
  // The helpers store the new widget through `slot` and append it to the row, so the order of the
  // calls below is the order on screen.
  auto button = [form, row](QPushButton** slot, const char* name, const char* icon) {
    *slot = new QPushButton(form);
    (*slot)->setObjectName(name);
    (*slot)->setFixedSize(24, 24);
    (*slot)->setIcon(QIcon(QString(":/Image/") + icon));
    (*slot)->setIconSize(QSize(20, 20));
    row->addWidget(*slot);
  };
  button(&pushButtonOpen, "pushButtonOpen", "Open");
  button(&pushButtonSave, "pushButtonSave", "Save");
  button(&pushButtonConfig, "pushButtonConfig", "Calibration");
  button(&pushButtonSaveCircle, "pushButtonSaveCircle", "SaveTrcf");
  auto label = [form, row](QLabel** slot, const char* name, int width, Qt::Alignment align) {
    *slot = new QLabel(form);
    (*slot)->setObjectName(name);
    (*slot)->setFixedWidth(width);
    (*slot)->setAlignment(align | Qt::AlignVCenter);
    row->addWidget(*slot);
  };
  // The lower limit of 0.1 keeps both lengths above zero when SlotSetVaildCircle() copies them to
  // the bindings.
  auto spin = [form, row](QDoubleSpinBox** slot, const char* name) {
    *slot = new QDoubleSpinBox(form);
    (*slot)->setObjectName(name);
    (*slot)->setFixedWidth(75);
    (*slot)->setDecimals(1);
    (*slot)->setRange(0.1, 65535.0);
    row->addWidget(*slot);
  };
  label(&labelFocalLength, "labelFocalLength", 85, Qt::AlignRight);
  spin(&doubleSpinBoxFocalLength, "doubleSpinBoxFocalLength");
  label(&labelWorkingDistance, "labelWorkingDistance", 110, Qt::AlignRight);
  spin(&doubleSpinBoxWorkingDistance, "doubleSpinBoxWorkingDistance");
  label(&labelHide, "labelHide", 24, Qt::AlignLeft);
  pushButtonSet = new QPushButton(form);
  pushButtonSet->setObjectName("pushButtonSet");
  pushButtonSet->setFixedWidth(35);
  row->addWidget(pushButtonSet);
  row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  label(&labelSignal, "labelSignal", 110, Qt::AlignRight);
  label(&labelSignalIntensity, "labelSignalIntensity", 40, Qt::AlignLeft);
  label(&labelAverage, "labelAverage", 60, Qt::AlignRight);
  label(&labelAverageValue, "labelAverageValue", 75, Qt::AlignLeft);
  verticalLayout->addLayout(row);
  auto* second = new QHBoxLayout;
  second->setObjectName("horizontalLayout_2");
  widgetMeter = new QWidget(form);
  widgetMeter->setObjectName("widgetMeter");
  widgetMeter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  widgetMeter->setMinimumWidth(200);
  widgetColorBar = new QZunColorBar(form);
  widgetColorBar->setObjectName("widgetColorBar");
  widgetColorBar->setFixedWidth(100);
  second->addWidget(widgetMeter);
  second->addWidget(widgetColorBar);
  verticalLayout->addLayout(second);
  // Runs before the picture widget exists, hence the null test in retranslate().
  retranslate();
  const MeterBindings& b = meterBindings();
  doubleSpinBoxFocalLength->setValue(*b.focalLength);
  doubleSpinBoxWorkingDistance->setValue(*b.workingDistance);
  pictureWidget = new QCustomPictureWidget(widgetMeter);
  pictureWidget->setOverlayMode(QCustomPicturePattern::Rectangle);
  auto* meterLayout = new QVBoxLayout(widgetMeter);
  meterLayout->setContentsMargins(0, 0, 0, 0);
  meterLayout->addWidget(pictureWidget);
  adjustToContent();
  connect(pushButtonOpen, &QPushButton::clicked, this, &ZunLuminanceMeterWgt::SlotOpenImage);
  connect(pushButtonSave, &QPushButton::clicked, this, &ZunLuminanceMeterWgt::SlotSaveImage);
  connect(pushButtonConfig, &QPushButton::clicked, this, &ZunLuminanceMeterWgt::SlotConfigCircle);
  connect(pushButtonSaveCircle, &QPushButton::clicked, this, &ZunLuminanceMeterWgt::SlotSaveCircle);
  connect(pushButtonSet, &QPushButton::clicked, this, &ZunLuminanceMeterWgt::SlotSetVaildCircle);
  connect(pictureWidget, &QCustomPictureWidget::SignalUpdateImageROI, this,
          &ZunLuminanceMeterWgt::SlotUpdateImageROI);
}

void ZunLuminanceMeterWgt::retranslate() {
  contentWidget()->setWindowTitle(meterText("Luminance Meter"));
  pushButtonOpen->setToolTip(meterText("Open Image"));
  pushButtonSave->setToolTip(meterText("Save Image"));
  pushButtonConfig->setToolTip(meterText("Config"));
  pushButtonSaveCircle->setToolTip(meterText("Save csv File"));
  labelFocalLength->setText(meterText("Focal Length:"));
  labelWorkingDistance->setText(meterText("Working Distance:"));
  pushButtonSet->setText(meterText("Set"));
  labelSignal->setText(meterText("Signal Intensity:"));
  labelAverage->setText(meterText("Average:"));
  // Only empty labels get the "0", so a change of language keeps the results on show.
  if (labelSignalIntensity->text().isEmpty()) labelSignalIntensity->setText("0");
  if (labelAverageValue->text().isEmpty()) labelAverageValue->setText("0");
  setTitle(contentWidget()->windowTitle());
  if (pictureWidget) pictureWidget->retranslateUi();
  if (settingsWidget) settingsWidget->retranslate();
}

bool ZunLuminanceMeterWgt::hasMeterFiles() {
  return MeterCalibration::hasMeterFiles(MeterCalibration::meterDirectory());
}

void ZunLuminanceMeterWgt::showMeter() {
  // The window is shown first because the retry in updateFromCurrentFrame() gives up on a hidden
  // window.
  show();
  setOpenEnabled();
  updateFromCurrentFrame();
}

// Opening is off while frames arrive, since the next frame taken would replace the opened map.
void ZunLuminanceMeterWgt::setOpenEnabled() { pushButtonOpen->setEnabled(!g_grabbing); }

// The pointer stays good only while the calibration and fileMap_ are left alone, so long work on
// it is done under computeMutex. It may be null when neither holds data.
float* ZunLuminanceMeterWgt::map() {
  return calibration_.kind() != MeterCalibration::None ? calibration_.luminanceMap()
                                                        : fileMap_.data();
}

// Has to make the same choice as map(). The result is 0 when there is neither a calibration nor an
// opened file.
int64_t ZunLuminanceMeterWgt::pointCount() const {
  return calibration_.kind() != MeterCalibration::None ? calibration_.pointCount()
                                                        : static_cast<int64_t>(fileMap_.size());
}

// Nominal over current exposure times the spectral factor; the map as it is
// while no exposure is known or the factor is not a number.
double ZunLuminanceMeterWgt::luminanceScale() const {
  // A saved file already holds scaled values, so scaling again would count the exposure twice.
  if (mapFromFile) return 1.0;
  const MeterBindings& b = meterBindings();
  // With a nominal exposure of 42000, a current one of 21000 and a spectral factor of 1, the scale
  // is 2: half the exposure gave half the signal.
  const double scale = *b.nominalExposure * calibration_.spectralFactor() / *b.exposureTime;
  // The division is done in double, so an exposure of 0 yields infinity or NaN instead of a trap,
  // and the test replaces it by 1.
  return std::isfinite(scale) && *b.exposureTime > 0 ? scale : 1.0;
}

void ZunLuminanceMeterWgt::updateFromCurrentFrame() {
  // A calibration (re)load waits for the task's step, never the reverse.
  std::unique_lock compute(computeMutex, std::try_to_lock);
  if (!compute.owns_lock()) {
    // The task is busy: take the newest frame shortly after, so that the last
    // frame of an acquisition is not lost.
    if (!intakeRetryPending_) {
      // One timer is enough however many frames come in meanwhile, as the retry takes whatever
      // frame is current by then.
      intakeRetryPending_ = true;
      QTimer::singleShot(30, this, [this] {
        intakeRetryPending_ = false;
        if (isVisible()) updateFromCurrentFrame();
      });
    }
    return;
  }
  if (!calibration_.ensureCalibration(meterBindings().cameraModel())) return;
  // Swapping with an empty vector gives the memory back, which clear() would keep.
  std::vector<float>().swap(fileMap_);
  // Released before waiting for the frame, so the task can go on in the meantime.
  compute.unlock();
  // Held to the end of the function, so currentFrame stays in place while it is checked and
  // copied. A frame of another size, channel count or depth leaves the last picture standing.
  FrameLocker frame(FrameLocker::kRead);
  const ImageBuffer* current = currentFrame;
  if (isImageBufferEmpty(current) || current->width != setup_.width ||
      current->height != setup_.height || current->channels != 1 || current->depth != 8)
    return;
  // computeLuminance() reads meterFrame under the same lock, so it sees either the old frame or
  // the new one, never a mixture.
  QWriteLocker lock(&imageLock);
  const bool ok = createImageBuffer(meterFrame, setup_.width, setup_.height, 8, 1, true);
  if (ok) {
    copyImageBuffer(current, meterFrame);
    // From here on the map is computed from samples again and luminanceScale() uses the exposure
    // times.
    mapFromFile = false;
    takePictureRoi();  // a double click may have cleared the rectangle
  }
  // Raised last, when the copy is complete and the map's origin is set.
  newImageRequested = ok;
}

// Looks at three request flags about every 30 ms. Requests of one kind that arrive within a round
// merge into one, and a heavier step includes the lighter ones: a new image also colours and
// averages.
void ZunLuminanceMeterWgt::meterTask() {
  while (taskRunning) {
    QThread::msleep(30);
    if (newImageRequested) {
      std::lock_guard lock(computeMutex);
      // Cleared before the work, so a frame that arrives during the computation is served in the
      // next round.
      newImageRequested = false;
      const int64_t points = pointCount();
      // For a 4000 x 3000 setup, 12000000 points mean one value per pixel and 3000000 one per 2 x
      // 2 cell. Any other count, such as 0 with nothing loaded, skips the computation. The cast
      // keeps the product from overflowing int.
      fullResolution_ = points == int64_t{setup_.width} * setup_.height;
      const bool cells = points == int64_t{setup_.width / 2} * (setup_.height / 2);
      if ((fullResolution_ || cells) &&
          pictureWidget->createImage(fullResolution_ ? setup_.width : setup_.width / 2,
                                     fullResolution_ ? setup_.height : setup_.height / 2, 8, 3))
        computeLuminance();
      computeRoiAverage();
    }
    // Serves a changed colour range, which needs no new luminance values. The map stays as it is
    // and only its colours and the average are redone.
    if (recolorRequested) {
      std::lock_guard lock(computeMutex);
      colorizeMap();
      computeRoiAverage();
    }
    // A moved rectangle needs nothing but the average.
    if (averageRequested) {
      std::lock_guard lock(computeMutex);
      computeRoiAverage();
    }
  }
}

// The caller holds computeMutex and has set fullResolution_ to fit the point count. The map is
// stored without the exposure scale, which each reader applies through luminanceScale().
void ZunLuminanceMeterWgt::computeLuminance() {
  const double scale = luminanceScale();
  float* values = map();
  const int64_t points = pointCount();
  double low = 0, high = 0;
  int peak = 0;
  if (mapFromFile) {
    // An opened map is already final, so only its extremes are looked up. The peak stays 0, and
    // the signal intensity therefore shows 0%.
    const auto [lo, hi] = std::minmax_element(values, values + points);
    low = *lo;
    high = *hi;
  } else {
    QReadLocker lock(&imageLock);
    // Clearing first means that a frame of the wrong size leaves zeros and not the values of an
    // earlier frame.
    std::fill(values, values + points, 0.0f);
    if (meterFrame->width != setup_.width || meterFrame->height != setup_.height) return;
    const uint8_t* samples = meterFrame->data;
    float lowest = 0, highest = 0;
    if (fullResolution_) {
      const float* coefficient = calibration_.coefficients(0);
      // Runs through the samples in one go, which needs rows without padding in meterFrame; the
      // cell branch below steps by row instead.
      for (int64_t i = 0; i < points; ++i) {
        values[i] = samples[i] * coefficient[i];
        peak = std::max<int>(peak, samples[i]);
        // The first value starts both extremes. Starting from 0 would make 0 the minimum of any
        // map of positive values.
        lowest = i == 0 ? values[i] : std::min(lowest, values[i]);
        highest = i == 0 ? values[i] : std::max(highest, values[i]);
      }
    } else {
      const float* upperLeft = calibration_.coefficients(0);
      const float* pair = calibration_.coefficients(1);
      const float* lowerRight = calibration_.coefficients(2);
      const size_t step = static_cast<size_t>(meterFrame->step);
      int64_t k = 0;
      // An odd last row or column has no partner and is left out, which agrees with the width / 2
      // by height / 2 cells counted in meterTask(). k numbers the cells row by row.
      for (int r = 0; r + 1 < setup_.height; r += 2) {
        const uint8_t* top = samples + r * step;
        const uint8_t* bottom = top + step;
        for (int c = 0; c + 1 < setup_.width; c += 2, ++k) {
          const float a = top[c], b = top[c + 1], d = bottom[c], e = bottom[c + 1];
          // The upper right and lower left samples are averaged and share one coefficient. With a
          // = 100, b = 60, d = 64, e = 40 and the coefficients 0.2, 0.5 and 0.1 the cell is 124 *
          // 0.5 * 0.5 + 20 + 4 = 55.
          values[k] = (b + d) * pair[k] * 0.5f + a * upperLeft[k] + e * lowerRight[k];
          peak = std::max({peak, int(top[c]), int(top[c + 1]), int(bottom[c]), int(bottom[c + 1])});
          lowest = k == 0 ? values[k] : std::min(lowest, values[k]);
          highest = k == 0 ? values[k] : std::max(highest, values[k]);
        }
      }
    }
    low = lowest;
    high = highest;
  }
  {
    // The GUI thread reads these extremes after a double click on the colour bar. They are stored
    // unscaled, like the map.
    std::lock_guard range(rangeMutex_);
    mapMinimum = low;
    mapMaximum = high;
  }
  // Must come before colorizeMap(), which picks up the range set here.
  if (*meterBindings().adaptiveImageColor) setBarRange(low * scale, high * scale);
  colorizeMap();
  // The brightest sample as a percentage of 255, rounded down: a peak of 51 gives 20, one of 254
  // gives 99.
  emit SignalUpdateSignalInsensity(peak * 100 / 255);
}

void ZunLuminanceMeterWgt::setBarRange(double minimum, double maximum) {
  // An empty, reversed or NaN range is ignored and the last one stays, as colorizeMap() divides by
  // the width of the range. A map of one uniform value thus keeps the earlier colours' range.
  if (!(minimum < maximum)) return;
  {
    std::lock_guard lock(rangeMutex_);
    barMinimum_ = minimum;
    barMaximum_ = maximum;
  }
  // This method is also called from the pool thread, and widgets belong to the GUI thread. The
  // limits are captured by value, so the call can run after this method has returned.
  QMetaObject::invokeMethod(
      widgetColorBar, [bar = widgetColorBar, minimum, maximum] { bar->setRange(minimum, maximum); },
      Qt::QueuedConnection);
}

void ZunLuminanceMeterWgt::colorizeMap() {
  QElapsedTimer timer;
  timer.start();
  double minimum = 0, maximum = 0;
  {
    // Both limits are copied under one lock, so they belong to the same setting.
    std::lock_guard lock(rangeMutex_);
    minimum = barMinimum_;
    maximum = barMaximum_;
  }
  // Divides the range into 256 steps: from 0 to 512 a step is 2, so a value of 100 takes entry 50,
  // and 512 itself gives 256 and is clamped to 255.
  const double step = (maximum - minimum) / 256;
  const auto& table = QZunColorBar::jetTable();
  const double scale = luminanceScale();
  const float* values = map();
  {
    QWriteLocker lock(pictureWidget->imageLock());
    recolorRequested = false;
    ImageBuffer* image = pictureWidget->image();
    if (isImageBufferEmpty(image)) return;
    // The picture and the map may differ in size, so the smaller count bounds the loop.
    const int64_t pixels =
        std::min<int64_t>(int64_t{image->width} * image->height, pointCount());
    for (int64_t i = 0; i < pixels; ++i) {
      const double v = (values[i] * scale - minimum) / step;
      // Converting a NaN or an infinite value to int is undefined, so those take entry 0. The rest
      // is clamped before the cast, which keeps the index within the table.
      const int index = std::isfinite(v) ? static_cast<int>(std::clamp(v, 0.0, 255.0)) : 0;
      // Three bytes per pixel in the order blue, green, red, without padding between rows.
      uint8_t* px = image->data + i * 3;
      px[0] = static_cast<uint8_t>(table[index].blue);
      px[1] = static_cast<uint8_t>(table[index].green);
      px[2] = static_cast<uint8_t>(table[index].red);
    }
  }
  qDebug() << "luminance meter colours:" << timer.elapsed() << "ms";
  emit SignalShowImage();
}

void ZunLuminanceMeterWgt::computeRoiAverage() {
  // Cleared before the rectangle is read, so a rectangle changed later raises a new pass.
  averageRequested = false;
  QRect rect;
  {
    std::lock_guard lock(roiMutex_);
    if (!hasRoi_) {
      emit SignalUpdateAverageValue(0.0);
      return;
    }
    rect = roi_;
  }
  const double scale = luminanceScale();
  const int rowLength = fullResolution_ ? setup_.width : setup_.width / 2;
  const int rows = fullResolution_ ? setup_.height : setup_.height / 2;
  // Cuts off what reaches beyond the picture. The rectangle counts in picture pixels, which are
  // whole cells when the map has one value per 2 x 2 cell.
  rect &= QRect(0, 0, rowLength, rows);
  const float* values = map();
  // Also covers a map smaller than the picture it should fill; the average is then reported as 0.
  if (rect.isEmpty() || !values || int64_t{rowLength} * rows > pointCount()) {
    emit SignalUpdateAverageValue(0.0);
    return;
  }
  double sum = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) sum += values[int64_t{y} * rowLength + x];
  // The width is converted to double first, so a large area cannot overflow int. The scale is
  // applied once to the sum instead of to each value.
  emit SignalUpdateAverageValue(scale * sum / (double(rect.width()) * rect.height()));
  // The extremes are scaled with the exposure of this moment, which may have changed since the map
  // was computed.
  if (*meterBindings().adaptiveImageColor) {
    double low = 0, high = 0;
    {
      std::lock_guard range(rangeMutex_);
      low = mapMinimum;
      high = mapMaximum;
    }
    setBarRange(low * scale, high * scale);
  }
}

void ZunLuminanceMeterWgt::onShowImage() {
  pictureWidget->refreshAll();
  ++picturesShown;
  // What follows is needed only once after a calibration was loaded, as the layout of the form
  // depends on its resolution.
  if (!calibration_.calibrationChanged) return;
  const bool full = fullResolution_;
  // The lens inputs belong to the effective circle, which is drawn only for a map with one value
  // per pixel.
  for (QWidget* w : std::initializer_list<QWidget*>{labelFocalLength, doubleSpinBoxFocalLength,
                                                    labelWorkingDistance,
                                                    doubleSpinBoxWorkingDistance, labelHide,
                                                    pushButtonSet})
    w->setVisible(full);
  if (full)
    SlotSetVaildCircle();
  else
    pictureWidget->setEffectiveCircle(false, 0);
  calibration_.calibrationChanged = false;
}

// Copies the widget's rectangle into roi_, so the task can read it under roiMutex_ without
// touching the widget.
void ZunLuminanceMeterWgt::takePictureRoi() {
  QRect rect;
  const bool has = pictureWidget->roiRect(&rect);
  std::lock_guard lock(roiMutex_);
  hasRoi_ = has;
  roi_ = rect;
}

void ZunLuminanceMeterWgt::SlotUpdateImageROI(QCustomPictureWidget*) {
  takePictureRoi();
  // Raised after the copy, so the task averages over the new rectangle.
  averageRequested = true;
}

void ZunLuminanceMeterWgt::SlotConfigCircle() {
  if (settingsWidget) settingsWidget->show();
}

void ZunLuminanceMeterWgt::SlotSetVaildCircle() {
  const MeterBindings& b = meterBindings();
  *b.focalLength = doubleSpinBoxFocalLength->value();
  *b.workingDistance = doubleSpinBoxWorkingDistance->value();
  // The entered lengths are kept in any case, but the circle on show changes only when the focal
  // length is below the working distance.
  if (!(*b.focalLength < *b.workingDistance)) return;
  pictureWidget->setEffectiveCircle(true, effectiveCircleRadius(*b.focalLength, *b.workingDistance));
}

void ZunLuminanceMeterWgt::SlotPictureCircle() {
  const MeterBindings& b = meterBindings();
  const PointPattern pattern{*b.circle ? 1 : 0, *b.startX,  *b.startY,  *b.spacingX,
                             *b.spacingY,       *b.offsetX, *b.offsetY, *b.radius};
  // The picture widget refuses a pattern by returning false; the user is then asked for other
  // values.
  if (!pictureWidget->setPointPattern(pattern))
    QBaseMessageBox::information(this, meterText("Information"),
                                 meterText("The parameter is overextended and please be reconfigured !"),
                                 QBaseMessageBox::YesOnly, QBaseMessageBox::Yes);
}

// Waits for the task's current step, since it reads the same map. Circles that are not reached or
// lie wholly outside the map stay at 0.
bool ZunLuminanceMeterWgt::circleAverages(std::array<double, 9>* averages) {
  averages->fill(0.0);
  std::lock_guard lock(computeMutex);
  const float* values = map();
  const int rowLength = fullResolution_ ? setup_.width : setup_.width / 2;
  const int rows = fullResolution_ ? setup_.height : setup_.height / 2;
  if (!values || int64_t{rowLength} * rows > pointCount()) return false;
  const double scale = luminanceScale();
  for (int k = 0; k < 9; ++k) {
    QPoint centre;
    int r = 0;
    // The first missing point ends the loop. Without even point 0 there is no pattern and the
    // result is false; otherwise the averages found so far count.
    if (!pictureWidget->pointPatternPoint(k, &centre, &r)) return k > 0;
    double sum = 0;
    int64_t count = 0;
    for (int y = centre.y() - r; y < centre.y() + r; ++y)
      for (int x = centre.x() - r; x < centre.x() + r; ++x) {
        const int dx = centre.x() - x, dy = centre.y() - y;
        // Keeps positions within the radius and inside the map, and only those enter the count, so
        // a circle cut by the edge is averaged over its visible part. With r = 2 the loops visit
        // 16 positions, of which 11 pass the distance test.
        if (dx * dx + dy * dy > r * r || x < 0 || y < 0 || x >= rowLength || y >= rows) continue;
        sum += values[int64_t{y} * rowLength + x];
        ++count;
      }
    (*averages)[k] = count ? scale * sum / count : 0.0;
  }
  return true;
}

namespace {

bool writeCircleCsv(const QString& path, const std::array<double, 9>& a) {
  auto join = [&a](std::initializer_list<int> which) {
    QStringList parts;
    // QString::number() writes a decimal point in every locale, so the values cannot clash with
    // the separating commas.
    for (int k : which) parts << QString::number(a[k], 'f', 3);
    return parts.join(',');
  };
  // The second line repeats three of the nine averages, those with index 1, 4 and 7.
  const QString text = "9 points," + join({0, 1, 2, 3, 4, 5, 6, 7, 8}) + "\n3 valid points," +
                       join({1, 4, 7});
  QFile file(path);
  const QByteArray bytes = text.toLatin1();
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace

bool ZunLuminanceMeterWgt::saveCircleCsv(const QString& path) {
  std::array<double, 9> averages{};
  // The tests stand before the write, so no file is created or emptied when there are no circles
  // to average.
  return *meterBindings().circle && circleAverages(&averages) && writeCircleCsv(path, averages);
}

void ZunLuminanceMeterWgt::SlotSaveCircle() {
  if (!*meterBindings().circle) return;
  std::array<double, 9> averages{};
  // Averaged before the dialog opens, so the file holds the values from the moment of the click
  // even if frames keep coming.
  if (!circleAverages(&averages)) return;
  QString path = askPath(meterText("Save csv file"), "csv(*.csv)", true);
  if (path.isEmpty()) return;
  if (!path.endsWith(".csv")) path += ".csv";
  writeCircleCsv(path, averages);
}

bool ZunLuminanceMeterWgt::saveMeterFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // Held for the whole write, so the task cannot replace values halfway through the file.
  std::lock_guard lock(computeMutex);
  const int64_t points = pointCount();
  const bool full = points == int64_t{setup_.width} * setup_.height;
  if (!full && points != int64_t{setup_.width / 2} * (setup_.height / 2)) return false;
  // The file starts with width and height as two floats, 8 bytes, followed by one float per point,
  // row by row. A full map of 4000 x 3000 takes 48000008 bytes.
  const float size[2] = {float(full ? setup_.width : setup_.width / 2),
                         float(full ? setup_.height : setup_.height / 2)};
  if (file.write(reinterpret_cast<const char*>(size), sizeof size) != sizeof size) return false;
  // Each product is taken in double and stored as a float, as the ROI
  // average and the circle averages see it.
  const double scale = luminanceScale();
  const float* values = map();
  std::vector<float> chunk;
  // Scaled in portions of 1048576 points, 4 MB each, instead of in a second copy of the whole map.
  // 12000000 points take 12 portions, the last one shorter.
  constexpr int64_t kChunk = 1 << 20;
  for (int64_t start = 0; start < points; start += kChunk) {
    const int64_t n = std::min(kChunk, points - start);
    chunk.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) chunk[i] = static_cast<float>(values[start + i] * scale);
    const int64_t bytes = n * 4;
    if (file.write(reinterpret_cast<const char*>(chunk.data()), bytes) != bytes) return false;
  }
  return true;
}

void ZunLuminanceMeterWgt::SlotSaveImage() {
  const QString path = askPath(meterText("Save meter file"), "Meter file(*.vqd)", true);
  if (!path.isEmpty()) saveMeterFile(path);
}

bool ZunLuminanceMeterWgt::openMeterFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const int64_t full = int64_t{setup_.width} * setup_.height;
  const int64_t cells = int64_t{setup_.width / 2} * (setup_.height / 2);
  int64_t points = 0;
  // The size alone decides whether the file fits: the two header floats are neither compared nor
  // used, so only a map of this setup's dimensions or its cells is accepted.
  if (file.size() == full * 4 + 8)
    points = full;
  else if (file.size() == cells * 4 + 8)
    points = cells;
  else
    return false;
  std::lock_guard lock(computeMutex);
  // With an equal count the values go into the buffer already in use, even the calibration's.
  // Otherwise the calibration has to go first, because map() would keep preferring it to fileMap_.
  if (pointCount() != points) {
    calibration_.releaseCalibration();
    try {
      fileMap_.assign(static_cast<size_t>(points), 0.0f);
    } catch (const std::bad_alloc&) {
      // When memory runs out, the old map is gone as well and pointCount() becomes 0.
      std::vector<float>().swap(fileMap_);
      return false;
    }
  }
  if (!file.seek(8) || file.read(reinterpret_cast<char*>(map()), points * 4) != points * 4)
    return false;
  // Set before the request, so the task takes the values as they are and does not compute them
  // from meterFrame.
  mapFromFile = true;
  newImageRequested = true;
  return true;
}

void ZunLuminanceMeterWgt::SlotOpenImage() {
  const QString path = askPath(meterText("Open meter file"), "Meter file(*.vqd)", false);
  if (!path.isEmpty()) openMeterFile(path);
}

void ZunLuminanceMeterWgt::mouseDoubleClickEvent(QMouseEvent* event) {
  // The event position is relative to this window, so it goes through global coordinates into
  // those of the bar. Double clicks elsewhere do nothing.
  if (!widgetColorBar->rect().contains(widgetColorBar->mapFromGlobal(event->globalPos()))) return;
  QZunColorBarConfigDlg dialog;
  double minimum = 0, maximum = 0;
  widgetColorBar->range(&minimum, &maximum);
  bool* adaptive = meterBindings().adaptiveImageColor;
  dialog.setValues(minimum, maximum, *adaptive);
  if (dialog.exec() != QDialog::Accepted) return;
  // The dialog writes the adaptive choice straight into the bound setting.
  dialog.values(&minimum, &maximum, adaptive);
  // In adaptive mode the limits typed in are dropped in favour of the map's own extremes, scaled
  // as they are displayed.
  if (*adaptive) {
    const double scale = luminanceScale();
    std::lock_guard range(rangeMutex_);
    minimum = mapMinimum * scale;
    maximum = mapMaximum * scale;
  }
  setBarRange(minimum, maximum);
  // Raised after the range is set, so the task recolours with the new limits.
  recolorRequested = true;
}

void ZunLuminanceMeterWgt::closeEvent(QCloseEvent* event) {
  // The settings window is a top-level window and would otherwise stay on screen alone. The task
  // keeps polling after a close, until the destructor clears taskRunning.
  if (settingsWidget) settingsWidget->hide();
  QBaseWidget::closeEvent(event);
}

/*
 * Runs a bad pixel search over a rectangle of the image and lists the hits as single pixels,
 * horizontal clusters and vertical clusters. The cluster, channel and frame controls are gathered
 * into the worker's request when Calc is pressed; the widget is then disabled until the worker's
 * exit signal brings the results into the three table models. The channel limits live in bounds_,
 * which sliders and spin boxes both update. Image access, ROI changes and jumping to a pixel go
 * through the callbacks in source_, which are tested before use.
 */
#include "ZunBadPixelDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <cmath>

#include "PointFile.h"
#include "TextLines.h"
#include "QBaseMessageBox.h"
#include "ZunBadPixelThread.h"
#include "ZunRangeSlider.h"

namespace {
QString tr_(const char* text) { return QCoreApplication::translate("ZunBadPixelDlg", text); }

void inform(const char* text, int defaultButton = QBaseMessageBox::Yes) {
  QBaseMessageBox::information(nullptr, tr_("Information"), tr_(text), QBaseMessageBox::YesOnly, defaultButton);
}

QSpinBox* spinBox(QWidget* parent, const char* name, int minimum, int maximum, int value = 0) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(minimum, maximum);
  box->setValue(value);
  return box;
}

// The spaces around the words are part of the translation key, so changing them here loses the
// match in the translations.
const char* const kTabTexts[] = {"  Single  ", "  Horizontal Cluster  ", "  Vertical Cluster  "};
}  // namespace

ZunBadPixelDlg::ZunBadPixelDlg(BadPixelSource source, QWidget* parent)
    : QBaseWidget(parent), source_(std::move(source)) {
  // Reads source_, not the parameter, which was moved from in the initialiser list.
  worker_ = new ZunBadPixelThread(source_.saver, this);
  QWidget* form = contentWidget();
  form->setObjectName("ZunBadPixelDlg");
  form->resize(709, 552);
  // Records each widget with its untranslated text, so that retranslate() can set the text at the
  // end of the constructor and again after a language change. Widgets built through it start
  // without text.
  const auto text = [this](auto* widget, const char* source) {
    texts_.emplace_back(widget, source);
    return widget;
  };
  const auto label = [&](QWidget* parent, const char* source) { return text(new QLabel(parent), source); };
  const auto button = [&](QWidget* parent, const char* name, const char* source) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    return text(b, source);
  };
  auto* column = new QVBoxLayout(form);

  auto* top = new QHBoxLayout;
  auto* roi = text(new QGroupBox(form), "ROI Area");
  auto* roiLayout = new QHBoxLayout(roi);
  auto* starts = new QGridLayout;
  auto* stops = new QGridLayout;
  startX_ = spinBox(roi, "spinBox_startX", 0, 2147483647);
  startY_ = spinBox(roi, "spinBox_startY", 0, 2147483647);
  stopX_ = spinBox(roi, "spinBox_stopX", 0, 2147483647);
  stopY_ = spinBox(roi, "spinBox_stopY", 0, 2147483647);
  starts->addWidget(label(roi, "X Start:"), 0, 0);
  starts->addWidget(startX_, 0, 1);
  starts->addWidget(label(roi, "Y Start:"), 1, 0);
  starts->addWidget(startY_, 1, 1);
  stops->addWidget(label(roi, "X Stop:"), 0, 0);
  stops->addWidget(stopX_, 0, 1);
  stops->addWidget(label(roi, "Y Stop:"), 1, 0);
  stops->addWidget(stopY_, 1, 1);
  auto* roiButtons = new QVBoxLayout;
  whole_ = button(roi, "pushButton_allArea", "Whole Area");
  set_ = button(roi, "pushButton_set", "Set");
  roiButtons->addWidget(whole_);
  roiButtons->addWidget(set_);
  roiLayout->addLayout(starts);
  roiLayout->addLayout(stops);
  roiLayout->addLayout(roiButtons);
  top->addWidget(roi);

  auto* cluster = text(new QGroupBox(form), "Cluster Definition");
  auto* clusterGrid = new QGridLayout(cluster);
  horizontal_ = spinBox(cluster, "spinBox_hor", 1, 65535, 2);
  vertical_ = spinBox(cluster, "spinBox_ver", 1, 65535, 2);
  clusterGrid->addWidget(label(cluster, "Horizontal:"), 0, 0);
  clusterGrid->addWidget(horizontal_, 0, 1);
  clusterGrid->addWidget(label(cluster, "Vertical:"), 0, 2);
  clusterGrid->addWidget(vertical_, 0, 3);
  const char* const rangeTexts[] = {"In of Range", "In of Range(Contain Equal)", "Out of Range",
                                    "Out of Range(Contain Equal)"};
  for (int i = 0; i < 4; ++i) {
    ranges_[i] = text(new QRadioButton(cluster), rangeTexts[i]);
    ranges_[i]->setObjectName(QString("radioButtonRange%1").arg(i));
    // Fills two rows of two, each button spanning two columns: i = 3 lands in row 2, column 3. The
    // index is also the rangeMode that Calc stores.
    clusterGrid->addWidget(ranges_[i], 1 + i / 2, 1 + 2 * (i % 2), 1, 2);
  }
  clusterGrid->addWidget(label(cluster, "Range:"), 1, 0);
  clusterGrid->addWidget(new QLabel(cluster), 2, 0);
  ranges_[2]->setChecked(true);
  top->addWidget(cluster);
  column->addLayout(top);

  auto* channelGrid = new QGridLayout;
  gray_ = label(form, "Gray");
  gray_->setObjectName("label_gray");
  gray_->hide();
  const char* const names[] = {"R", "G", "B", "C"};
  // Pointers into bounds_, so that a row's edits land in its limits directly; bounds_ must stay in
  // place for the life of the dialog. Row 0 gets the red pair here, and boundsOf() swaps in the
  // gray pair for one-channel images.
  std::pair<int*, int*> stores[] = {{&bounds_.redLower, &bounds_.redUpper},
                                    {&bounds_.greenLower, &bounds_.greenUpper},
                                    {&bounds_.blueLower, &bounds_.blueUpper},
                                    {&bounds_.cLower, &bounds_.cUpper}};
  for (int i = 0; i < 4; ++i) {
    ChannelRow& r = rows_[i];
    r.use = text(new QCheckBox(form), names[i]);
    r.use->setObjectName(QString("checkBox_") + names[i]);
    r.use->setChecked(true);
    r.slider = new ZunRangeSlider(form);
    r.slider->setObjectName(QString("widgetRange_") + names[i]);
    r.slider->setVertical(false);
    r.slider->setFixedHeight(24);
    r.slider->setRange(0, 255);
    r.slider->setValues(0, 255);
    r.minimum = spinBox(form, qPrintable(QString("spinBox_%1Min").arg(names[i])), 0, 255, 0);
    r.maximum = spinBox(form, qPrintable(QString("spinBox_%1Max").arg(names[i])), 0, 255, 255);
    r.lower = stores[i].first;
    r.upper = stores[i].second;
    auto* limits = new QVBoxLayout;
    limits->addWidget(r.minimum);
    limits->addWidget(r.maximum);
    if (i == 0) channelGrid->addWidget(gray_, 0, 0);
    channelGrid->addWidget(r.use, i, 1);
    channelGrid->addWidget(r.slider, i, 2);
    channelGrid->addLayout(limits, i, 3);
  }
  channelGrid->setColumnStretch(2, 1);
  column->addLayout(channelGrid);

  tabs_ = new QTabWidget(form);
  tabs_->setObjectName("tabWidget");
  const char* const viewNames[] = {"tableView_single", "tableView_hor", "tableView_ver"};
  for (int i = 0; i < 3; ++i) {
    models_[i] = new ZunBadPixelModel(i, i == 0 ? 4 : 5, this);
    auto* view = new QTableView;
    view->setObjectName(viewNames[i]);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->hide();
    view->setModel(models_[i]);
    view->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    view->horizontalHeader()->setSortIndicatorShown(true);
    views_[i] = view;
    tabs_->addTab(view, QString());
  }
  column->addWidget(tabs_, 1);

  auto* bottom = new QHBoxLayout;
  frames_ = spinBox(form, "spinBox_frames", 1, 65535, 1);
  remaining_ = new QLabel("0", form);
  remaining_->setObjectName("label_Remaining");
  calc_ = button(form, "pushButton_calc", "Calc");
  export_ = button(form, "pushButton_export", "Export to File");
  exportPixel_ = button(form, "pushButton_exportPixel", "Export Pixel");
  bottom->addWidget(label(form, "Frames:"));
  bottom->addWidget(frames_);
  bottom->addWidget(label(form, "Remaining Frames:"));
  bottom->addWidget(remaining_);
  bottom->addStretch();
  for (QPushButton* b : {calc_, export_, exportPixel_}) bottom->addWidget(b);
  column->addLayout(bottom);
  // The widgets registered above have no text before this call, so it comes ahead of the size
  // adjustment; the tabs must exist too, as their titles are set by index.
  retranslate();
  adjustToContent();

  connect(whole_, &QPushButton::clicked, this, &ZunBadPixelDlg::slot_button_clicked_allWhole);
  connect(set_, &QPushButton::clicked, this, &ZunBadPixelDlg::slot_button_clicked_set);
  connect(calc_, &QPushButton::clicked, this, &ZunBadPixelDlg::slot_calc_clicked);
  connect(export_, &QPushButton::clicked, this, &ZunBadPixelDlg::slot_export_clicked);
  connect(exportPixel_, &QPushButton::clicked, this, &ZunBadPixelDlg::slot_export_pixel_clicked);
  connect(worker_, &ZunBadPixelThread::signal_thread_exit, this, &ZunBadPixelDlg::slot_thread_exit);
  connect(worker_, &ZunBadPixelThread::signal_remaining_frame, this, &ZunBadPixelDlg::slot_remaining_frame);
  using Click = void (ZunBadPixelDlg::*)(const QModelIndex&);
  using Sort = void (ZunBadPixelDlg::*)(int);
  // Indexed by tab, in the same order as views_ and models_; the slots only add the tab number.
  const Click clicks[] = {&ZunBadPixelDlg::slot_signal_clicked, &ZunBadPixelDlg::slot_hor_clicked,
                          &ZunBadPixelDlg::slot_ver_clicked};
  const Sort sorts[] = {&ZunBadPixelDlg::slot_single_sortByColumn, &ZunBadPixelDlg::slot_hor_sortByColumn,
                        &ZunBadPixelDlg::slot_ver_sortByColumn};
  for (int i = 0; i < 3; ++i) {
    connect(views_[i], &QTableView::clicked, this, clicks[i]);
    connect(views_[i]->horizontalHeader(), &QHeaderView::sectionClicked, this, sorts[i]);
  }
  using Moved = void (ZunBadPixelDlg::*)();
  const Moved moved[] = {&ZunBadPixelDlg::slot_r_value_change, &ZunBadPixelDlg::slot_g_value_change,
                         &ZunBadPixelDlg::slot_b_value_change, &ZunBadPixelDlg::slot_c_value_change};
  const Sort changed[] = {&ZunBadPixelDlg::slot_spinbox_R_valueChanged, &ZunBadPixelDlg::slot_spinbox_G_valueChanged,
                          &ZunBadPixelDlg::slot_spinbox_B_valueChanged, &ZunBadPixelDlg::slot_spinbox_C_valueChanged};
  for (int i = 0; i < 4; ++i) {
    connect(rows_[i].slider, &ZunRangeSlider::signal_value_change, this, moved[i]);
    for (QSpinBox* b : {rows_[i].minimum, rows_[i].maximum})
      connect(b, qOverload<int>(&QSpinBox::valueChanged), this, changed[i]);
  }
}

// Stops the detection before the members that its signals work on are destroyed.
ZunBadPixelDlg::~ZunBadPixelDlg() { worker_->stopDetection(); }

void ZunBadPixelDlg::retranslate() {
  for (const auto& [widget, source] : texts_) {
    // The cast finds the right setter: labels and buttons have a text, group boxes a title. A
    // widget of another kind would be skipped silently.
    if (auto* l = qobject_cast<QLabel*>(widget)) l->setText(tr_(source));
    else if (auto* b = qobject_cast<QAbstractButton*>(widget)) b->setText(tr_(source));
    else if (auto* g = qobject_cast<QGroupBox*>(widget)) g->setTitle(tr_(source));
  }
  for (int i = 0; i < 3; ++i) tabs_->setTabText(i, tr_(kTabTexts[i]));
  contentWidget()->setWindowTitle(tr_("Bad Pixel Statistics"));
  setTitle(contentWidget()->windowTitle());
}

void ZunBadPixelDlg::setImageSaver(ZunImageSaverThread* saver) {
  // A running detection keeps the saver it started with, and the new one is dropped rather than
  // remembered.
  if (worker_->isRunning()) return;
  source_.saver = saver;
  worker_->setImageSaver(saver);
}

// Calc works from the rectangle stored here, not from the boxes. The two can differ: the boxes
// start at 0, so an x2 of -1 is shown as 0, while the stored -1 still lets slot_calc_clicked()
// recognise an empty rectangle.
void ZunBadPixelDlg::setDetectionRect(const BadPixelRect& rect) {
  detectionRect_ = rect;
  startX_->setValue(rect.x1);
  startY_->setValue(rect.y1);
  stopX_->setValue(rect.x2);
  stopY_->setValue(rect.y2);
}

void ZunBadPixelDlg::slot_button_clicked_allWhole() {
  if (source_.setRoi) source_.setRoi(0, 0, 0, 0, true);
}

void ZunBadPixelDlg::slot_button_clicked_set() {
  const int x1 = startX_->value(), y1 = startY_->value(), x2 = stopX_->value(), y2 = stopY_->value();
  if (!(x1 >= 0 && y1 >= 0 && x1 <= x2 && y1 <= y2))
    return inform("Please check if the Settings are correct !", QBaseMessageBox::NoButton);
  if (!source_.setRoi || !source_.setRoi(x1, y1, x2 - x1, y2 - y1, false))
    inform("Setting out of range, please reset !", QBaseMessageBox::NoButton);
}

// Checks the input, fills the request, clears the tables and starts the worker. The early returns
// come before setEnabled(false), because it is slot_thread_exit() that enables the widget again,
// and without a started worker it would stay disabled.
void ZunBadPixelDlg::slot_calc_clicked() {
  closing_ = false;
  const bool acquiring = source_.acquiring && source_.acquiring();
  // Several frames need a running acquisition; a single one can be examined without it.
  if (frames_->value() >= 2 && !acquiring) return inform("Please conduct the collection operation first!");
  // Ends one below the starts, such as x1 = 0 with x2 = -1, mean an empty rectangle. The whole
  // area is requested before detectionRect_ is copied, so a rectangle delivered during that call
  // is still used.
  if (detectionRect_.x2 == detectionRect_.x1 - 1 && detectionRect_.y2 == detectionRect_.y1 - 1)
    slot_button_clicked_allWhole();
  BadPixelRequest& request = worker_->request;
  request.horizontalMinimum = horizontal_->value();
  request.verticalMinimum = vertical_->value();
  int32_t* uses[] = {&request.useR, &request.useG, &request.useB, &request.useC};
  for (int i = 0; i < 4; ++i) *uses[i] = rows_[i].use->isChecked() ? 1 : 0;
  request.frameCount = frames_->value();
  // Without the callback the size stays 0 by 0, and a rectangle with coordinates from 0 upwards
  // then fails the range check below.
  int width = 0, height = 0, depth = 8, channels = 1;
  if (source_.outputImage) source_.outputImage(&width, &height, &depth, &channels);
  request.width = width;
  request.height = height;
  worker_->depth = depth;
  worker_->channels = channels;
  request.detectionRect = detectionRect_;
  const BadPixelRect& r = detectionRect_;
  qDebug() << "bad pixel rectangle" << r.x1 << r.y1 << r.x2 << r.y2;
  for (int i = 0; i < 4; ++i)
    if (ranges_[i]->isChecked()) {
      bounds_.rangeMode = i;
      break;
    }
  request.bounds = bounds_;
  if (!(r.x1 < width && r.x2 < width && r.y1 < height && r.y2 < height))
    return inform("Set value is out of roi range!");
  setEnabled(false);
  for (ZunBadPixelModel* m : models_) {
    // Old hits go away at once, so the tables do not show an earlier search while the new one
    // runs.
    m->entries.clear();
    m->refresh(channels);
  }
  worker_->startDetection(frames_->value() == 1);
}

// Refreshes with the channel count of the finished request, which the worker still holds, and
// enables the widget last, when the tables are filled.
void ZunBadPixelDlg::slot_thread_exit() {
  models_[0]->entries = worker_->results.singles;
  models_[1]->entries = worker_->results.horizontal;
  models_[2]->entries = worker_->results.vertical;
  for (ZunBadPixelModel* m : models_) m->refresh(worker_->channels);
  setEnabled(true);
}

void ZunBadPixelDlg::slot_remaining_frame(int nRemaining, bool bOutMax) {
  // After closing, late signals only reset the label, so no message box opens for a closed window.
  // The next Calc clears the flag.
  if (closing_) return remaining_->setText("0");
  if (bOutMax) inform("There's too much bad data, just the first 100000 shows!");
  remaining_->setText(QString::number(nRemaining));
}

void ZunBadPixelDlg::entryClicked(int tab, const QModelIndex& index) {
  const std::vector<BadPixelEntry>& entries = models_[tab]->entries;
  // Guards against an invalid index, whose row is -1, and against a row beyond the list.
  if (index.row() < 0 || index.row() >= static_cast<int>(entries.size())) return;
  if (source_.gotoPixel) source_.gotoPixel(entries[index.row()].column, entries[index.row()].row);
}

void ZunBadPixelDlg::slot_signal_clicked(const QModelIndex& index) { entryClicked(0, index); }
void ZunBadPixelDlg::slot_hor_clicked(const QModelIndex& index) { entryClicked(1, index); }
void ZunBadPixelDlg::slot_ver_clicked(const QModelIndex& index) { entryClicked(2, index); }

// The direction comes from the header's sort indicator, and the model's own entries are reordered,
// so later clicks and exports follow the sorted order.
void ZunBadPixelDlg::sortByColumn(int tab, int column) {
  models_[tab]->sortEntries(column,
                            views_[tab]->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder);
  models_[tab]->refresh(worker_->channels);
}

void ZunBadPixelDlg::slot_single_sortByColumn(int column) { sortByColumn(0, column); }
void ZunBadPixelDlg::slot_hor_sortByColumn(int column) { sortByColumn(1, column); }
void ZunBadPixelDlg::slot_ver_sortByColumn(int column) { sortByColumn(2, column); }

// Row 0 serves both the red and the gray limits. Keeping two pairs means that switching to a
// one-channel image and back leaves the red limits alone.
std::pair<int*, int*> ZunBadPixelDlg::boundsOf(int row) {
  if (row == 0 && grayMode_) return {&bounds_.grayLower, &bounds_.grayUpper};
  return {rows_[row].lower, rows_[row].upper};
}

// Takes the slider's values into the spin boxes and the bounds. Each box is limited by the other's
// value so that they cannot cross: with the slider at 20 and 200 and a maximum of 255, the lower
// box accepts 0 to 200 and the upper one 20 to 255.
void ZunBadPixelDlg::sliderMoved(int row) {
  const ChannelRow& r = rows_[row];
  const int lower = r.slider->lowerValue(), upper = r.slider->upperValue();
  // setRange() and setValue() could emit valueChanged, and spinBoxChanged() would then push
  // half-updated values back to the slider.
  const QSignalBlocker a(r.minimum), b(r.maximum);
  r.minimum->setRange(0, upper);
  r.maximum->setRange(lower, maxValue_);
  r.minimum->setValue(lower);
  r.maximum->setValue(upper);
  const auto [lo, hi] = boundsOf(row);
  *lo = lower;
  *hi = upper;
}

// The opposite way: the boxes are read and set the slider. The bounds are written here too, so
// they are up to date whether or not setValues() signals a change.
void ZunBadPixelDlg::spinBoxChanged(int row) {
  const ChannelRow& r = rows_[row];
  const int lower = r.minimum->value(), upper = r.maximum->value();
  r.slider->setValues(lower, upper);
  const auto [lo, hi] = boundsOf(row);
  *lo = lower;
  *hi = upper;
}

void ZunBadPixelDlg::slot_r_value_change() { sliderMoved(0); }
void ZunBadPixelDlg::slot_g_value_change() { sliderMoved(1); }
void ZunBadPixelDlg::slot_b_value_change() { sliderMoved(2); }
void ZunBadPixelDlg::slot_c_value_change() { sliderMoved(3); }
void ZunBadPixelDlg::slot_spinbox_R_valueChanged(int) { spinBoxChanged(0); }
void ZunBadPixelDlg::slot_spinbox_G_valueChanged(int) { spinBoxChanged(1); }
void ZunBadPixelDlg::slot_spinbox_B_valueChanged(int) { spinBoxChanged(2); }
void ZunBadPixelDlg::slot_spinbox_C_valueChanged(int) { spinBoxChanged(3); }

// Adapts the channel rows to a new bit depth and channel count. maxValue_ and grayMode_ come first
// because sliderMoved() and boundsOf() read them.
void ZunBadPixelDlg::slot_set_dataformat_imagechannel(int nDataFormat, int nChannel) {
  // 8 bits give 255, 12 bits give 4095.
  maxValue_ = static_cast<int>(std::pow(2.0, nDataFormat) - 1);
  grayMode_ = nChannel == 1;
  int used = 0;  // rows whose range follows the format
  if (nChannel == 1) used = 1;
  if (nChannel == 3) used = 3;
  if (nChannel == 4) used = 4;
  for (int i = 0; i < used; ++i) {
    // Limits are only lowered, not stretched: going from 8 to 12 bits keeps 0 to 255, while going
    // from 12 to 8 cuts 4095 to 255.
    const auto [lo, hi] = boundsOf(i);
    *lo = std::min(*lo, maxValue_);
    *hi = std::min(*hi, maxValue_);
    // Copies, because a signal from setRange() could reach sliderMoved() and rewrite the bounds
    // before setValues() uses them.
    const int lower = *lo, upper = *hi;
    rows_[i].slider->setRange(0, maxValue_);
    rows_[i].slider->setValues(lower, upper);
    // Called directly, so the box ranges follow the new maximum even if the slider emitted
    // nothing.
    sliderMoved(i);
  }
  // One channel and unknown counts show the red row as the gray one; the
  // fourth channel only where it exists or the count is unknown.
  const bool gray = nChannel != 3 && nChannel != 4;
  gray_->setVisible(gray);
  rows_[0].use->setVisible(!gray);
  for (int i = 1; i < 3; ++i)
    for (QWidget* w : std::initializer_list<QWidget*>{rows_[i].use, rows_[i].slider, rows_[i].minimum, rows_[i].maximum})
      w->setVisible(!gray);
  const bool fourth = nChannel == 4 || used == 0;
  for (QWidget* w : std::initializer_list<QWidget*>{rows_[3].use, rows_[3].slider, rows_[3].minimum, rows_[3].maximum})
    w->setVisible(fourth);
}

// Returns the table of the current tab, or null after telling the user that it is empty; callers
// just stop then. A tab index of -1 falls back to the first table.
ZunBadPixelModel* ZunBadPixelDlg::exportModel() {
  ZunBadPixelModel* m = models_[std::clamp(tabs_->currentIndex(), 0, 2)];
  if (!m->entries.empty()) return m;
  inform("No Bad Pixel Data!");
  return nullptr;
}

QString ZunBadPixelDlg::askCsvName() {
  return QFileDialog::getSaveFileName(this, tr_("Save csv file"), QString(), "csv(*.csv)");
}

// Writes the column and row of each entry. The suffix test ignores case, so a.CSV stays as it is
// and a becomes a.csv.
bool ZunBadPixelDlg::exportPositions(QString fileName) {
  ZunBadPixelModel* m = exportModel();
  if (!m) return false;
  if (!fileName.endsWith(".csv", Qt::CaseInsensitive)) fileName += ".csv";
  PointList points;
  for (const BadPixelEntry& e : m->entries) points.emplace_back(e.column, e.row);
  if (writePointFile(fileName.toStdString(), points)) return true;
  inform("Writing to CSV file failed !");
  return false;
}

bool ZunBadPixelDlg::exportValues(QString fileName) {
  ZunBadPixelModel* m = exportModel();
  if (!m) return false;
  if (!fileName.endsWith(".csv", Qt::CaseInsensitive)) fileName += ".csv";
  if (writeTextLines(fileName, badPixelValueLines(m->entries, m->channels))) return true;
  inform("Writing to CSV file failed !");
  return false;
}

void ZunBadPixelDlg::slot_export_clicked() {
  // Checked before the file dialog, so an empty table does not ask for a name; exportPositions()
  // checks again for direct callers. An empty name means that the user cancelled.
  if (!exportModel()) return;
  const QString name = askCsvName();
  if (!name.isEmpty()) exportPositions(name);
}

void ZunBadPixelDlg::slot_export_pixel_clicked() {
  if (!exportModel()) return;
  const QString name = askCsvName();
  if (!name.isEmpty()) exportValues(name);
}

void ZunBadPixelDlg::closeEvent(QCloseEvent* event) {
  // Set before the stop, so that signals sent while the worker winds down find it.
  closing_ = true;
  worker_->stopDetection();
  emit signal_close_widget();
  event->accept();
}

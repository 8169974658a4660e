/*
 * Edits three camera tables, one per tab: a lookup curve, defect pixels and flat-field entries.
 * The tables live in tables_, which a LutThread fills from the camera or sends to it. A run goes
 * from prepareRun, which blocks the controls and sets the thread's inputs, through startRead or
 * startWrite to an exit slot that unblocks them. The curve widget keeps its own points, so they
 * are copied to the tables before a write and back after a read or import. The enable boxes and
 * the table selector act on the camera directly, without the thread.
 */
#include "ZunLutDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "CameraFeature.h"
#include "KitScale.h"
#include "LutThread.h"
#include "QBaseMessageBox.h"
#include "ZunProgressDlg.h"
#include "ZunCurveWidget.h"
#include "ZunFrameGrabber.h"  // LanguageType

namespace {
QString tr_(const char* text) { return QCoreApplication::translate("ZunLutDialog", text); }

void inform(const char* text) {
  QBaseMessageBox::information(nullptr, tr_("Information"), tr_(text), QBaseMessageBox::YesOnly,
                               QBaseMessageBox::Yes);
}

QPushButton* bigButton(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setFixedSize(164, 40);
  return b;
}

// The view does not sort by itself: its header just shows the arrow, and sortByColumn reorders the
// records when a section is clicked. The model stays owned by the caller.
QTableView* tableOn(QWidget* page, const char* name, QAbstractItemModel* model, bool multi) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(5, 5, 5, 5);
  auto* view = new QTableView(page);
  view->setObjectName(name);
  view->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->horizontalHeader()->setCascadingSectionResizes(multi);
  view->horizontalHeader()->setProperty("showSortIndicator", true);
  view->horizontalHeader()->setStretchLastSection(true);
  view->verticalHeader()->hide();
  view->setModel(model);
  view->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  view->horizontalHeader()->setSortIndicatorShown(true);
  layout->addWidget(view);
  return view;
}

// Room for an enumeration text of up to 127 characters and its closing zero.
constexpr int kTextBuffer = 128;
}  // namespace

ZunLutDialog::ZunLutDialog(QWidget* parent) : QBaseWidget(parent) {
  QWidget* form = contentWidget();
  form->setObjectName("ZunLutDialog");
  form->setFixedSize(721, 645);
  auto* row = new QHBoxLayout(form);
  row->setObjectName("horizontalLayout_9");
  tabs_ = new QTabWidget(form);
  tabs_->setObjectName("tabWidget");
  auto* lutPage = new QWidget;
  lutPage->setObjectName("tab_lut");
  auto* lutLayout = new QVBoxLayout(lutPage);
  lutLayout->setContentsMargins(5, 5, 5, 5);
  curve_ = new ZunCurveWidget(lutPage);
  curve_->setObjectName("plot_curve");
  curve_->setProperty("autoReplot", false);
  lutLayout->addWidget(curve_);
  auto* defectPage = new QWidget;
  defectPage->setObjectName("tab_badPixel");
  defectView_ = tableOn(defectPage, "tableView_badPixel", &tables_.defects, true);
  auto* ffcPage = new QWidget;
  ffcPage->setObjectName("tab_ffc");
  ffcView_ = tableOn(ffcPage, "tableView_ffc", &tables_.flatField, false);
  tabs_->addTab(lutPage, QString());
  tabs_->addTab(defectPage, QString());
  tabs_->addTab(ffcPage, QString());
  row->addWidget(tabs_);

  auto* column = new QVBoxLayout;
  column->setObjectName("verticalLayout");
  column->setSpacing(20);
  import_ = bigButton(form, "pushButton_import");
  export_ = bigButton(form, "pushButton_export");
  read_ = bigButton(form, "pushButton_read");
  write_ = bigButton(form, "pushButton_write");
  save_ = bigButton(form, "pushButton_save");
  removeAll_ = bigButton(form, "pushButtonRemoveAll");
  for (QPushButton* b : {import_, export_, read_, write_, save_, removeAll_}) column->addWidget(b);
  lutEnable_ = new QCheckBox(form);
  lutEnable_->setObjectName("checkBox_lutEnable");
  defectEnable_ = new QCheckBox(form);
  defectEnable_->setObjectName("checkBox_badPixel");
  ffcEnable_ = new QCheckBox(form);
  ffcEnable_->setObjectName("checkBox_ffc");
  for (QCheckBox* b : {lutEnable_, defectEnable_, ffcEnable_}) {
    b->setMaximumWidth(300);
    column->addWidget(b);
  }
  auto* selectRow = new QHBoxLayout;
  selectLabel_ = new QLabel(form);
  selectLabel_->setObjectName("label_selectLut");
  selectLabel_->setFixedWidth(80);
  selectLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  selectLut_ = new QComboBox(form);
  selectLut_->setObjectName("comboBoxSelectLut");
  selectLut_->setMaximumWidth(76);
  selectRow->addWidget(selectLabel_);
  selectRow->addWidget(selectLut_);
  column->addLayout(selectRow);
  auto* calcRow = new QHBoxLayout;
  calcRow->setSpacing(6);
  gamma_ = new QDoubleSpinBox(form);
  gamma_->setObjectName("doubleSpinBox_calc");
  gamma_->setFixedWidth(80);
  gamma_->setRange(0.01, 100.0);
  gamma_->setSingleStep(0.01);
  gamma_->setValue(1.0);
  calc_ = new QPushButton(form);
  calc_->setObjectName("pushButton_calc");
  calc_->setMinimumWidth(40);
  calc_->setMaximumWidth(75);
  calcRow->addWidget(gamma_);
  calcRow->addWidget(calc_);
  column->addLayout(calcRow);
  // The label and box are taken as references to the member pointers, so the call itself fills the
  // members.
  const auto pointRow = [&](QLabel*& label, const char* labelName, QSpinBox*& box, const char* boxName) {
    auto* r = new QHBoxLayout;
    label = new QLabel(form);
    label->setObjectName(labelName);
    label->setFixedWidth(50);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box = new QSpinBox(form);
    box->setObjectName(boxName);
    box->setMaximumWidth(100);
    box->setRange(0, 65535);
    r->addWidget(label);
    r->addWidget(box);
    column->addLayout(r);
  };
  pointRow(columnLabel_, "label_colomn", column_, "spinBox_column");
  pointRow(rowLabel_, "label_row", row_, "spinBox_row");
  auto* editRow = new QHBoxLayout;
  editRow->setSpacing(6);
  add_ = new QPushButton(form);
  add_->setObjectName("pushButton_add");
  remove_ = new QPushButton(form);
  remove_->setObjectName("pushButton_remove");
  for (QPushButton* b : {add_, remove_}) {
    b->setFixedWidth(75);
    editRow->addWidget(b);
  }
  column->addLayout(editRow);
  column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  row->addLayout(column);

  retranslate();
  adjustToContent();
  setResizable(false);
  // Start range until a camera reports another table size; updateLutControls compares against it.
  setCurveRange(4096);

  connect(defectView_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &ZunLutDialog::slot_badpixel_sortByColumn);
  connect(ffcView_->horizontalHeader(), &QHeaderView::sectionClicked, this, &ZunLutDialog::slot_ffc_sortByColumn);
  const std::pair<QPushButton*, void (ZunLutDialog::*)()> buttons[] = {
      {calc_, &ZunLutDialog::slot_calc_clicked},       {import_, &ZunLutDialog::slot_import_clicked},
      {export_, &ZunLutDialog::slot_export_clicked},   {read_, &ZunLutDialog::slot_read_clicked},
      {write_, &ZunLutDialog::slot_write_clicked},     {save_, &ZunLutDialog::slot_save_clicked},
      {removeAll_, &ZunLutDialog::slot_removeall_clicked}, {add_, &ZunLutDialog::slot_add_clicked},
      {remove_, &ZunLutDialog::slot_remove_clicked}};
  for (const auto& [button, slot] : buttons) connect(button, &QPushButton::clicked, this, slot);
  // The clicked signal comes from the user alone, not from setChecked. Code can therefore put a
  // box back without writing to the camera, and must call the slot itself where it does want the
  // write.
  for (QCheckBox* b : {lutEnable_, defectEnable_, ffcEnable_})
    connect(b, &QCheckBox::clicked, this, &ZunLutDialog::slot_lut_enable_clicked);
  connect(tabs_, &QTabWidget::currentChanged, this, &ZunLutDialog::slot_tabwidget_currentChanged);
  connect(defectView_, &QTableView::clicked, this, &ZunLutDialog::slot_badpixel_clicked);
  connect(ffcView_, &QTableView::clicked, this, &ZunLutDialog::slot_ffc_clicked);
  connect(selectLut_, qOverload<int>(&QComboBox::currentIndexChanged), this, &ZunLutDialog::slot_select_lut);

  // The thread works on the dialog's own tables through this pointer, so the dialog must outlive
  // each run.
  thread_ = new LutThread(&tables_);
  connect(thread_, &LutThread::signal_read_thread_exit, this, &ZunLutDialog::slot_read_thread_exit);
  connect(thread_, &LutThread::signal_write_thread_exit, this, &ZunLutDialog::slot_write_thread_exit);
  connect(thread_, &LutThread::signal_progress_range, this, &ZunLutDialog::slot_progress_range);
  // The blocking connections hold the worker until the slot has returned: the answer to a message
  // is then set before the worker reads it, and an entry report changes the tables while the
  // worker waits. They would deadlock if emitted from the GUI thread.
  connect(thread_, &LutThread::signal_progress_value, this, &ZunLutDialog::slot_progress_value,
          Qt::BlockingQueuedConnection);
  connect(thread_, &LutThread::signal_messagebox, this, &ZunLutDialog::slot_messagebox,
          Qt::BlockingQueuedConnection);
  connect(thread_, &LutThread::signal_read_write_success, this, &ZunLutDialog::slot_read_write_success,
          Qt::BlockingQueuedConnection);
  connect(thread_, &LutThread::signal_update_feature_property, this, &ZunLutDialog::signal_update_feature_property);
  slot_switchUIStatus();
}

ZunLutDialog::~ZunLutDialog() {
  // The thread holds a pointer to tables_, so it is stopped before the members are cleared and
  // destroyed.
  thread_->stop();
  thread_->deleteLater();
  tables_.lutIndex.clear();
  tables_.lutValue.clear();
}

void ZunLutDialog::retranslate() {
  contentWidget()->setWindowTitle(tr_("Pre-Processing"));
  setTitle(contentWidget()->windowTitle());
  tabs_->setTabText(0, tr_("  Lut  "));
  tabs_->setTabText(1, tr_("  Bad Pixel  "));
  tabs_->setTabText(2, tr_("  FFC  "));
  import_->setText(tr_("Import from File"));
  export_->setText(tr_("Export to File"));
  read_->setText(tr_("Read from Camera"));
  write_->setText(tr_("Write to Camera"));
  save_->setText(tr_("Defect Pixel Save "));
  removeAll_->setText(tr_("Remove All"));
  for (QCheckBox* b : {lutEnable_, defectEnable_, ffcEnable_}) b->setText(tr_("Enable"));
  selectLabel_->setText(tr_("Select Lut:"));
  calc_->setText(tr_("Calc"));
  columnLabel_->setText(tr_("Column:"));
  rowLabel_->setText(tr_("Row:"));
  // Translations differ in length, so the two widths are fitted again after each change of
  // language.
  fitLabelWidths({columnLabel_, rowLabel_}, 50);
  add_->setText(tr_("Add"));
  // The button has two meanings, so its text depends on the tab here as well as in
  // slot_switchUIStatus.
  remove_->setText(tab() == LutTabFlatField ? tr_("Modify") : tr_("Remove"));
}

int ZunLutDialog::tab() const { return tabs_->currentIndex(); }

// Tells the user when no device is open, so callers just return on false.
bool ZunLutDialog::deviceOpen() {
  if (g_deviceOpen) return true;
  inform("Please open the device!");
  return false;
}

// Both axes get the same range, since the curve maps table positions to values of the same span.
void ZunLutDialog::setCurveRange(int n) {
  curve_->coordinate()->setXRange(0, n);
  curve_->coordinate()->setYRange(0, n);
  curve_->coordinate()->redraw();
}

// The range comes from the number of entries: a table of 4096 entries gives axes from 0 to 4096.
void ZunLutDialog::showLut() {
  setCurveRange(static_cast<int>(tables_.lutIndex.size()));
  curve_->setPoints(tables_.lutIndex, tables_.lutValue);
  curve_->update();
}

// The model's row count is set apart from its records, so it has to be brought in line whenever
// they were replaced. The reset around it makes the view drop its old rows and selection.
void ZunLutDialog::resetModel(ZunDataStatusModel& model) {
  model.beginReset();
  model.setRows(static_cast<int>(model.recordCount()));
  model.endReset();
}

void ZunLutDialog::slot_switchUIStatus() {
  const int t = tab();
  if (t < 0 || t > 2) return;
  lutEnable_->setVisible(t == LutTabLut);
  defectEnable_->setVisible(t == LutTabDefects);
  ffcEnable_->setVisible(t == LutTabFlatField);
  for (QWidget* w : std::initializer_list<QWidget*>{selectLabel_, selectLut_, gamma_, calc_})
    w->setVisible(t == LutTabLut);
  for (QWidget* w : std::initializer_list<QWidget*>{columnLabel_, column_, rowLabel_, row_, remove_})
    w->setVisible(t != LutTabLut);
  add_->setVisible(t == LutTabDefects);
  remove_->setText(t == LutTabFlatField ? tr_("Modify") : tr_("Remove"));
  // The second value of a flat-field entry may pass 65535. Going back to the narrower range clamps
  // the box: 100000 becomes 65535 on leaving the tab.
  row_->setRange(0, t == LutTabFlatField ? 2147483647 : 65535);
}

// The order matters: the first call shows the selector by tab alone, and the second hides it again
// when the camera has no writable one.
void ZunLutDialog::slot_tabwidget_currentChanged(int) {
  slot_switchUIStatus();
  updateLutControls();
}

// Fits the controls to the open camera. The curve range is checked on each tab, then the current
// tab decides which of the optional buttons or the table selector is shown.
void ZunLutDialog::updateLutControls() {
  int64_t maximum = 0;
  int low = 0, high = 0;
  curve_->coordinate()->xRange(&low, &high);
  if (g_deviceHandle && ZunDevGetInt64Max(g_deviceHandle, "LUTIndex", &maximum) == 0) {
    // At most the largest table, as Calc builds it: a huge maximum would not fit in memory.
    const int n = static_cast<int>(std::min<int64_t>(maximum + 1, LutTables::kLargestLut));
    // Equal sizes leave the curve alone, since rebuilding would discard the user's points. A
    // maximum of 4095 means 4096 entries, the start range, unless kLargestLut is lower.
    if (n != high) {
      setCurveRange(n);
      curve_->setCurveType(1, n, 1.0);
    }
  }
  // Hidden first, so that each return below leaves them hidden unless the defect tab finds the
  // matching command.
  save_->hide();
  removeAll_->hide();
  if (tab() == LutTabDefects) {
    save_->setVisible(g_deviceHandle && bool(CameraFeature("DefectPixelSave")));
    removeAll_->setVisible(g_deviceHandle && bool(CameraFeature("DefectPixelClearAll")));
    return;
  }
  if (tab() != LutTabLut) return;
  bool shown = false;
  if (g_deviceOpen) {
    CameraFeature selector("LUTSelector");
    if (selector && selector.writable()) {
      shown = true;
      // Clearing and filling the box changes its index, and slot_select_lut would then write those
      // passing values to the camera.
      const QSignalBlocker block(selectLut_);
      selectLut_->clear();
      if (selector.type() == ZUN_FEATURE_INT64) {
        int64_t max = 0, value = 0;
        if (selector.maximum(&max))
          for (int64_t i = 0; i <= max && i <= 65535; ++i) selectLut_->addItem(QString::number(i));
        if (selector.get(&value)) selectLut_->setCurrentIndex(static_cast<int>(value));
      } else if (selector.type() == ZUN_FEATURE_ENUM) {
        uint32_t count = 0;
        ZunFeatureGetEnumCount(selector.handle(), &count);
        for (uint32_t i = 0; i < count; ++i) {
          char entry[kTextBuffer] = {};
          // The call takes the buffer size through this variable and may change it, so it is set
          // anew for each entry.
          uint32_t size = sizeof entry;
          if (ZunFeatureGetEnumString(selector.handle(), i, entry, &size) == 0) {
            entry[kTextBuffer - 1] = 0;
            selectLut_->addItem(QString::fromLatin1(entry));
          }
        }
        char current[kTextBuffer] = {};
        // Looked up by text, because an entry that could not be read is left out and shifts the
        // positions after it. A text not in the list gives -1, which selects nothing.
        if (selector.toText(current, sizeof current))
          selectLut_->setCurrentIndex(selectLut_->findText(QString::fromLatin1(current)));
      }
    }
  }
  selectLabel_->setVisible(shown);
  selectLut_->setVisible(shown);
}

// The worker is waiting while this box is open, and goes on with the answer stored here.
void ZunLutDialog::slot_messagebox(QString text) {
  const int answer = QBaseMessageBox::information(nullptr, tr_("Information"), text, QBaseMessageBox::YesAndNo,
                                                  QBaseMessageBox::Yes);
  thread_->continueAnswer = answer == QBaseMessageBox::Yes;
}

void ZunLutDialog::slot_calc_clicked() {
  if (!deviceOpen()) return;
  CameraFeature index("LUTIndex");
  int64_t maximum = 0;
  if (!index || !index.maximum(&maximum)) return;
  if (maximum <= 0) return inform("Get lut maximum value of zero or failure !");
  // The highest index is one less than the number of entries. The limit is applied in 64 bits,
  // before the cast, so a large maximum cannot wrap. With 1023 the curve gets 1024 points.
  const int n = static_cast<int>(std::min<int64_t>(maximum + 1, LutTables::kLargestLut));
  setCurveRange(n);
  // This changes the curve widget alone; tables_ and the camera follow when the user writes.
  curve_->setCurveType(1, n, gamma_->value());
}

bool ZunLutDialog::exportTo(QString fileName) {
  // The suffix is compared without case, so "a.CSV" is kept and "a" becomes "a.csv".
  if (!fileName.endsWith(".csv", Qt::CaseInsensitive)) fileName += ".csv";
  PointList points;
  if (tab() == LutTabLut) {
    // The curve is exported as shown, including points that have not yet been copied to the
    // tables.
    for (const QPoint& p : curve_->points()) points.emplace_back(p.x(), p.y());
  } else {
    points = tables_.exportPoints(tab());
  }
  if (writePointFile(fileName.toStdString(), points)) return true;
  inform("Writing to CSV file failure !");
  return false;
}

bool ZunLutDialog::importFrom(const QString& fileName) {
  if (!tables_.importPoints(tab(), readPointFile(fileName.toStdString()))) {
    inform("Read from CSV file failure!");
    return false;
  }
  // The curve has its own copy of the points and must be reloaded from the tables.
  if (tab() == LutTabLut) showLut();
  return true;
}

void ZunLutDialog::slot_export_clicked() {
  const QString name = QFileDialog::getSaveFileName(this, tr_("Save csv file"), QString(), "csv(*.csv)");
  if (!name.isEmpty()) exportTo(name);
}

void ZunLutDialog::slot_import_clicked() {
  const QString name = QFileDialog::getOpenFileName(this, tr_("Open csv file"), QString(), "csv(*.csv)");
  if (!name.isEmpty()) importFrom(name);
}

// Has to run before the thread is started, as it sets all that the worker reads. The enable state
// is taken here, before slot_write_clicked switches it off, so the exit slot can restore it.
void ZunLutDialog::prepareRun(std::vector<QPoint> points) {
  setBusy(true);
  thread_->lutWasEnabled = lutEnable_->isChecked();
  thread_->tableKind = tab();
  // A whole-table run must not take the entries of the last single edit.
  thread_->points = std::move(points);
}

void ZunLutDialog::slot_read_clicked() {
  if (!deviceOpen()) return;
  // An empty point list means the whole table; with points, the same mode removes entries.
  prepareRun({});
  thread_->startRead();
}

void ZunLutDialog::slot_read_thread_exit(bool bRead) {
  // The progress window goes first, so that it does not cover the failure message. The tab is
  // still that of the run, as the controls were disabled meanwhile.
  setBusy(false);
  // A failed or cancelled read has replaced the tables too: the window shows
  // what they hold, which is what "Write to Camera" sends.
  if (tab() == LutTabLut)
    showLut();
  else
    resetModel(tab() == LutTabDefects ? tables_.defects : tables_.flatField);
  if (!bRead) inform("Read data from camera failure!");
}

void ZunLutDialog::slot_write_clicked() {
  if (!deviceOpen()) return;
  if (tab() == LutTabLut) {
    // The worker sends what the tables hold, so the points on screen replace the old values before
    // it starts.
    tables_.lutIndex.clear();
    tables_.lutValue.clear();
    for (const QPoint& p : curve_->points()) {
      tables_.lutIndex.push_back(p.x());
      tables_.lutValue.push_back(p.y());
    }
  }
  prepareRun({});
  if (tab() == LutTabLut && thread_->lutWasEnabled) {
    // The camera's table is switched off while it is rewritten.
    lutEnable_->setChecked(false);
    // setChecked does not emit clicked, so the slot is called by hand to reach the camera. If the
    // camera refuses, the slot checks the box again.
    slot_lut_enable_clicked();
  }
  thread_->startWrite();
}

void ZunLutDialog::slot_write_thread_exit(bool bRead) {
  setBusy(false);
  if (!bRead) inform("Write data to camera failure!");
  emit signal_update_index(thread_->tableKind);
  // The table is switched on again after a failed write too, provided it was on before the run.
  if (tab() == LutTabLut && thread_->lutWasEnabled) {
    lutEnable_->setChecked(true);
    slot_lut_enable_clicked();
  }
}

// Sends the one entry in the two spin boxes. It serves both adding a defect pixel and modifying a
// flat-field entry; the thread tells them apart by the table kind.
void ZunLutDialog::runSingleWrite() {
  if (!deviceOpen()) return;
  prepareRun({QPoint(column_->value(), row_->value())});
  thread_->startWrite();
}

void ZunLutDialog::slot_add_clicked() { runSingleWrite(); }

void ZunLutDialog::slot_remove_clicked() {
  // On the flat-field tab this button reads "Modify" and writes an entry instead of removing one.
  if (tab() != LutTabDefects) return runSingleWrite();
  if (!deviceOpen()) return;
  // View rows and records share one order, also after sorting, so a row number can index this list
  // directly.
  const std::vector<DataRecord> records = tables_.defects.records();
  std::vector<QPoint> points;
  for (const QModelIndex& index : defectView_->selectionModel()->selectedRows())
    if (index.row() < static_cast<int>(records.size()))
      points.emplace_back(records[index.row()].first, records[index.row()].second);
  prepareRun(std::move(points));
  // The local list has been moved from, so the thread's copy is tested. With nothing selected, the
  // busy state just set is taken back and no run starts.
  if (thread_->points.empty()) return setBusy(false);
  thread_->stop();
  thread_->startRead();  // the read mode with points removes them
}

void ZunLutDialog::slot_save_clicked() {
  CameraFeature command("DefectPixelSave");
  // A camera without the command gets the same message as one on which it fails.
  if (!command || !command.execute()) inform("Defect pixel save failure.");
}

void ZunLutDialog::slot_removeall_clicked() {
  CameraFeature command("DefectPixelClearAll");
  if (!command || !command.execute()) return inform("Clear all defect pixel failure.");
  // The table is emptied after the camera has carried out the command, so a failure leaves the
  // list on screen.
  tables_.defects.setRecords({});
  resetModel(tables_.defects);
}

// This stops the thread but leaves the progress window; the exit slot closes it through
// setBusy(false).
void ZunLutDialog::slot_progress_cancel_clicked() { thread_->stop(); }

// The box has already changed when its click arrives, so isChecked is the wanted state and each
// failure has to set it back. The targets stand in tab order and are indexed by the tab number.
void ZunLutDialog::slot_lut_enable_clicked() {
  struct Target {
    QCheckBox* box;
    const char* name;
    const char* fallback;
  };
  const Target targets[] = {{lutEnable_, "LUTEnable", nullptr},
                            {defectEnable_, "DefectPixelCorrectionEnable", nullptr},
                            {ffcEnable_, "FlatFieldCorrectionEnable", "FF_Enable"}};
  const int t = tab();
  if (t < 0 || t > 2) return;
  const Target& target = targets[t];
  const bool state = target.box->isChecked();
  if (!g_deviceOpen) {
    target.box->setChecked(!state);
    return inform("Please open the device!");
  }
  // The fallback name is taken when the camera lacks the first feature, not when setting it fails.
  const char* name = target.fallback && !CameraFeature(target.name) ? target.fallback : target.name;
  CameraFeature feature(name);
  if (!feature) return target.box->setChecked(!state);
  if (!feature.setBool(state)) {
    target.box->setChecked(!state);
    return inform("Set parameter failure!");
  }
  emit signal_update_date_prasing(t, state);
}

void ZunLutDialog::slot_select_lut(int index) {
  // The index is -1 when the list is empty or nothing is selected, which is no value to send.
  if (!g_deviceOpen || index < 0) return;
  CameraFeature selector("LUTSelector");
  if (!selector) return;
  if (selector.type() == ZUN_FEATURE_INT64) {
    int64_t value = 0;
    // An integer selector uses the item index as its value, an enumeration the item's text. Both
    // are compared with the camera first, so a value it already has is not written again.
    if (selector.get(&value) && value != index) selector.set(index);
  } else if (selector.type() == ZUN_FEATURE_ENUM) {
    char current[kTextBuffer] = {};
    if (!selector.toText(current, sizeof current)) return;
    if (selectLut_->findText(QString::fromLatin1(current)) != index)
      selector.fromText(selectLut_->itemText(index).toLatin1());
  }
}

void ZunLutDialog::slot_progress_range(int nRange) {
  // This signal is queued, so it can arrive after the run has ended and the window is gone.
  if (progressDialog_) progressDialog_->setRange(0, nRange);
}

void ZunLutDialog::slot_progress_value(int nValue) {
  if (progressDialog_) progressDialog_->setValue(nValue);
}

// Called once per reported entry while the worker waits, so the two threads do not change the
// tables at the same time.
void ZunLutDialog::slot_read_write_success(bool bRead, bool bSuccess, QPoint point) {
  tables_.applyEntryReport(tab(), bRead, bSuccess, point);
}

// Copies the clicked defect into the spin boxes, where it can be altered and added as a new entry.
void ZunLutDialog::slot_badpixel_clicked(QModelIndex index) {
  const std::vector<DataRecord> records = tables_.defects.records();
  if (index.row() >= static_cast<int>(records.size())) return;
  column_->setValue(records[index.row()].first);
  row_->setValue(records[index.row()].second);
}

// Brings the clicked entry into the spin boxes, from which "Modify" takes both numbers.
void ZunLutDialog::slot_ffc_clicked(QModelIndex index) {
  const std::vector<DataRecord> records = tables_.flatField.records();
  if (index.row() >= static_cast<int>(records.size())) return;
  column_->setValue(records[index.row()].first);
  row_->setValue(records[index.row()].second);
}

void ZunLutDialog::sortByColumn(QTableView* view, ZunDataStatusModel& model, int column) {
  model.beginReset();
  // The header has already turned its arrow when it reports the click, so the order read here is
  // the new one.
  model.sortRecords(column, view->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder);
  model.endReset();
}

void ZunLutDialog::slot_badpixel_sortByColumn(int column) { sortByColumn(defectView_, tables_.defects, column); }
void ZunLutDialog::slot_ffc_sortByColumn(int column) { sortByColumn(ffcView_, tables_.flatField, column); }

// When neither name can be read, the box keeps its state. Setting it here does not emit clicked,
// so the value is not written back to the camera.
void ZunLutDialog::readEnable(QCheckBox* box, const char* name, const char* fallback) {
  uint8_t value = 0;
  if (ZunDevGetBool(g_deviceHandle, name, &value) == 0) return box->setChecked(value != 0);
  if (fallback && !CameraFeature(name) && ZunDevGetBool(g_deviceHandle, fallback, &value) == 0)
    box->setChecked(value != 0);
}

// Keeps the boxes in step with changes made elsewhere. Type 0 reads all three from the camera, 1
// to 3 set one box to bTrue without asking it, and 4 refits the controls. A hidden window ignores
// them all.
void ZunLutDialog::slot_update_date_prasing(int nType, bool bTrue) {
  if (!isVisible()) return;
  // For this device kind the type is ignored, and the flat-field box is left as it is.
  if (g_openDeviceKind == 6) {
    readEnable(lutEnable_, "LUTEnable");
    readEnable(defectEnable_, "DefectPixelCorrectionEnable");
    return;
  }
  switch (nType) {
    case 0:
      readEnable(lutEnable_, "LUTEnable");
      readEnable(defectEnable_, "DefectPixelCorrectionEnable");
      readEnable(ffcEnable_, "FlatFieldCorrectionEnable", "FF_Enable");
      break;
    case 1:
      lutEnable_->setChecked(bTrue);
      break;
    case 2:
      defectEnable_->setChecked(bTrue);
      break;
    case 3:
      ffcEnable_->setChecked(bTrue);
      break;
    case 4:
      updateLutControls();
      break;
    default:
      break;
  }
}

// Calls come in pairs: true opens the progress window and blocks the controls, and false, from an
// exit slot or an empty removal, undoes both.
void ZunLutDialog::setBusy(bool busy) {
  if (busy) {
    progressDialog_ = new ZunProgressDlg(this);
    progressDialog_->setWindowModality(Qt::ApplicationModal);
    progressDialog_->show();
    progressDialog_->setTitle(LanguageType == 0 ? QString::fromUtf8("数据解析中 . . .")
                                                : QStringLiteral("Data Prasing . . ."));
    connect(progressDialog_, &ZunProgressDlg::signalCancel, this, &ZunLutDialog::slot_progress_cancel_clicked);
    busy_ = true;
    // The controls, not the window: the progress window is a child of it and
    // would lose its Cancel with it.
    contentWidget()->setEnabled(false);
    return;
  }
  if (progressDialog_) {
    // Disconnected before closing, so that the end of a run cannot reach the cancel slot.
    progressDialog_->disconnect(this);
    progressDialog_->close();
    progressDialog_->deleteLater();
    progressDialog_ = nullptr;
    busy_ = false;
  }
  contentWidget()->setEnabled(true);
  setEnabled(true);
  if (parentWidget()) parentWidget()->setEnabled(true);
}

void ZunLutDialog::closeEvent(QCloseEvent* event) {
  // During a run the worker still uses the tables and the exit slot is still to come, so closing
  // is refused and the progress window gets the focus; the user can cancel there.
  if (busy_) {
    event->ignore();
    if (progressDialog_) progressDialog_->setFocus();
    return;
  }
  thread_->stop();
  emit signal_close_widget();
  event->accept();
}

// The lookup-table window: the controls of each tab, the refusals without a
// camera, CSV exchange and header sorting, and over the fake camera the
// gamma curve, a LUT round trip and a flat-field entry edited in place.
// clang-format off
#include "correction_camera.h"  // first: Qt's "signals" keyword breaks Aravis' headers
// clang-format on

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include "LutThread.h"
#include "QBaseTitleBar.h"
#include "ZunProgressDlg.h"
#include "ZunCurveWidget.h"
#include "ZunLutDialog.h"
#include "dialog_support.h"
#include "private_loopback.h"

namespace {

using correctiontest::CorrectionCamera;

QPushButton* button(ZunLutDialog& d, const char* name) { return child<QPushButton>(&d, name); }

void selectTab(ZunLutDialog& d, int tab) { child<QTabWidget>(&d, "tabWidget")->setCurrentIndex(tab); }

// A click on the box's indicator, which takes clicks where its wide row does not.
void clickBox(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

void writeText(const QString& path, const QByteArray& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

TEST(LutDialog, ControlsByTab) {
  ZunLutDialog d;
  d.show();
  struct Case {
    int tab;
    bool lutRow, pointRows, add;
    const char* second;
    int rowMax;
  } cases[] = {{0, true, false, false, "Remove", 65535},
               {1, false, true, true, "Remove", 65535},
               {2, false, true, false, "Modify", 2147483647}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    selectTab(d, c.tab);
    EXPECT_EQ(button(d, "pushButton_calc")->isVisible(), c.lutRow);
    EXPECT_EQ(child<QSpinBox>(&d, "spinBox_column")->isVisible(), c.pointRows);
    EXPECT_EQ(button(d, "pushButton_add")->isVisible(), c.add);
    EXPECT_EQ(button(d, "pushButton_remove")->text(), c.second);
    EXPECT_EQ(child<QSpinBox>(&d, "spinBox_row")->maximum(), c.rowMax);
    EXPECT_EQ(child<QCheckBox>(&d, "checkBox_ffc")->isVisible(), c.tab == 2);
    if (c.tab > 0) { EXPECT_FALSE(button(d, "pushButton_save")->isVisible()); }  // no camera, no feature
  }
  // The point fields' labels show their whole texts, their boxes in line.
  auto* column = child<QLabel>(&d, "label_colomn");
  auto* row = child<QLabel>(&d, "label_row");
  for (QLabel* label : {column, row}) {
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_GE(label->width(), 50);
  }
  EXPECT_EQ(child<QSpinBox>(&d, "spinBox_column")->x(), child<QSpinBox>(&d, "spinBox_row")->x());
}

TEST(LutDialog, NoDeviceRefuses) {
  g_deviceOpen = false;
  ZunLutDialog d;
  d.show();
  const std::pair<int, const char*> clicks[] = {
      {0, "pushButton_calc"}, {0, "pushButton_read"}, {1, "pushButton_write"}, {1, "pushButton_add"},
      {1, "pushButton_remove"}, {2, "pushButton_remove"}};
  for (const auto& [tab, name] : clicks) {
    SCOPED_TRACE(name);
    selectTab(d, tab);
    EXPECT_EQ(messageOfClick(button(d, name)), "Please open the device!");
    EXPECT_FALSE(d.isBusy());
    EXPECT_FALSE(d.thread()->isRunning());
  }
  selectTab(d, 1);
  auto* enable = child<QCheckBox>(&d, "checkBox_badPixel");
  whileModal<QBaseMessageBox>([&] { return enable->click(), 0; },
                              [](QBaseMessageBox* box) {
                                EXPECT_EQ(box->textLabel()->text(), "Please open the device!");
                                QTest::mouseClick(box->yesButton(), Qt::LeftButton);
                              });
  EXPECT_FALSE(enable->isChecked());  // set back
  // Save and Remove All try the camera anyway.
  EXPECT_EQ(messageOfClick(button(d, "pushButtonRemoveAll")), "Clear all defect pixel failure.");
}

TEST(LutDialog, CsvExchangeAndSorting) {
  QTemporaryDir dir;
  ZunLutDialog d;
  d.show();
  QByteArray big = "comment line\r\ninput,output\r\n";
  for (int i = 0; i < 70000; ++i) big += QByteArray::number(i) + "," + QByteArray::number(i / 2) + "\r\n";
  writeText(dir.filePath("big.csv"), big);
  ASSERT_TRUE(d.importFrom(dir.filePath("big.csv")));
  EXPECT_EQ(d.tables().lutIndex.size(), 65536u);
  int low = 0, high = 0;
  d.curve()->coordinate()->xRange(&low, &high);
  EXPECT_EQ(high, 65536);
  EXPECT_EQ(d.curve()->points().size(), 65536u);

  writeText(dir.filePath("bad.csv"), "comment\r\ninput,output\r\n1,2\r\n");
  bool imported = true;
  whileModal<QBaseMessageBox>([&] { return imported = d.importFrom(dir.filePath("bad.csv")); },
                              [](QBaseMessageBox* box) {
                                EXPECT_EQ(box->textLabel()->text(), "Read from CSV file failure!");
                                QTest::mouseClick(box->yesButton(), Qt::LeftButton);
                              });
  EXPECT_FALSE(imported);

  selectTab(d, 1);
  writeText(dir.filePath("defects.csv"), "comment line\r\ninput,output\r\n5,1\r\n3,9\r\n5,0\r\n");
  ASSERT_TRUE(d.importFrom(dir.filePath("defects.csv")));
  auto* view = child<QTableView>(&d, "tableView_badPixel");
  EXPECT_EQ(view->model()->rowCount(), 3);
  ASSERT_TRUE(d.exportTo(dir.filePath("out")));
  ASSERT_TRUE(d.exportTo(dir.filePath("caps.CSV")));
  EXPECT_TRUE(QFile::exists(dir.filePath("out.csv")));
  EXPECT_FALSE(QFile::exists(dir.filePath("caps.CSV.csv")));
  EXPECT_EQ(readPointFile(dir.filePath("out.csv").toStdString()), (PointList{{5, 1}, {3, 9}, {5, 0}}));

  // Two clicks on the column header: x ascending, then descending; y breaks ties.
  QHeaderView* header = view->horizontalHeader();
  const QPoint at(header->sectionViewportPosition(1) + 5, header->height() / 2);
  const auto firsts = [&] {
    std::vector<std::pair<int, int>> out;
    for (const DataRecord& r : d.tables().defects.records()) out.emplace_back(r.first, r.second);
    return out;
  };
  const std::vector<std::pair<int, int>> up{{3, 9}, {5, 0}, {5, 1}}, down{{5, 1}, {5, 0}, {3, 9}};
  for (int click = 0; click < 2; ++click) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(firsts(), header->sortIndicatorOrder() == Qt::AscendingOrder ? up : down) << click;
  }
  EXPECT_EQ(view->model()->index(0, 0).data().toString(), "1");
}

class LutDialogCamera : public correctiontest::CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    g_deviceOpen = true;
  }
  void TearDown() override {
    g_deviceOpen = false;
    CameraTest::TearDown();
  }
  // Clicks and waits until the run ended and its window closed.
  static void run(QPushButton* b, ZunLutDialog& d) {
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(d.isBusy());
    // Without sleeps: every entry of the run waits for the window's answer.
    QElapsedTimer clock;
    clock.start();
    while (d.isBusy() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(d.isBusy());
  }
};

TEST_F(LutDialogCamera, GammaWriteRead) {
  ZunLutDialog d;
  d.show();
  d.updateLutControls();
  auto* gamma = child<QDoubleSpinBox>(&d, "doubleSpinBox_calc");
  QTest::mouseClick(button(d, "pushButton_calc"), Qt::LeftButton);
  std::vector<QPoint> points = d.curve()->points();
  ASSERT_EQ(points.size(), 4096u);
  EXPECT_EQ(points[1000], QPoint(1000, 1000));
  gamma->setValue(2.0);
  QTest::mouseClick(button(d, "pushButton_calc"), Qt::LeftButton);
  points = d.curve()->points();
  EXPECT_EQ(points[2048].y(), 1024);
  EXPECT_TRUE(d.grab().save(screenshotDir() + "/lookup_tables.png"));

  run(button(d, "pushButton_write"), d);
  EXPECT_EQ(CorrectionCamera::Get().Read(correctiontest::kLutBase + 4 * 2048), 1024u);
  gamma->setValue(1.0);
  QTest::mouseClick(button(d, "pushButton_calc"), Qt::LeftButton);
  run(button(d, "pushButton_read"), d);
  EXPECT_EQ(d.tables().lutValue.at(2048), 1024);
  EXPECT_EQ(d.curve()->points().at(2048).y(), 1024);
}

// A camera whose "LUTIndex" maximum is far above the largest table: the
// curve shown on a tab switch and the one Calc builds both hold 65536 entries.
TEST_F(LutDialogCamera, AHugeLutMaximumGivesTheLargestTable) {
  struct Restore {
    ~Restore() { CorrectionCamera::Get().Write(correctiontest::kLutIndexMaximum, 4095); }
  } restore;
  CorrectionCamera::Get().Write(correctiontest::kLutIndexMaximum, 1u << 20);
  ZunLutDialog d;
  d.show();
  auto* tabs = child<QTabWidget>(&d, "tabWidget");
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
  ASSERT_EQ(tabs->currentIndex(), 0);
  int low = 0, high = 0;
  d.curve()->coordinate()->xRange(&low, &high);
  EXPECT_EQ(high, 65536);
  EXPECT_EQ(d.curve()->points().size(), 65536u);
  QTest::mouseClick(button(d, "pushButton_calc"), Qt::LeftButton);
  EXPECT_EQ(d.curve()->points().size(), 65536u);
}

TEST_F(LutDialogCamera, FlatFieldModifyAndCloseWhileBusy) {
  QTemporaryDir dir;
  ZunLutDialog d;
  d.show();
  selectTab(d, 2);
  writeText(dir.filePath("ffc.csv"), "comment line\r\ninput,output\r\n3,30\r\n7,70\r\n");
  ASSERT_TRUE(d.importFrom(dir.filePath("ffc.csv")));
  child<QSpinBox>(&d, "spinBox_column")->setValue(7);
  child<QSpinBox>(&d, "spinBox_row")->setValue(100000);  // the flat-field row takes large data
  run(button(d, "pushButton_remove"), d);
  EXPECT_EQ(CorrectionCamera::Get().Read(correctiontest::kFlatBase + 4 * 7), 100000u);
  auto* view = child<QTableView>(&d, "tableView_ffc");
  EXPECT_EQ(view->model()->index(1, 2).data().toString(), "100000");

  d.setBusy(true);
  ASSERT_NE(d.progressDialog(), nullptr);
  EXPECT_EQ(d.progressDialog()->titleBar()->titleLabel()->text(), "Data Prasing . . .");
  EXPECT_FALSE(d.close());
  EXPECT_TRUE(d.isVisible());
  d.setBusy(false);
  EXPECT_TRUE(d.isEnabled());
  EXPECT_TRUE(d.close());
}


// The transfer variants by device kind and serial protocol: an ASCII-only
// Camera Link camera has its lookup table read out and each entry written
// by command, and its flat field read through "FFCIndex" and "FFCValue"
// without the read-out command while the index's maximum is above 0; with
// another protocol the lookup table goes directly; a USB3 Vision camera moves
// its lookup table directly and its flat field through the "FlatField"
// features, whatever its protocol.
TEST_F(LutDialogCamera, TheVariantsFollowTheDeviceKindAndProtocol) {
  using namespace correctiontest;
  const CorrectionCamera& camera = CorrectionCamera::Get();
  constexpr uint32_t kLutReadOut = 0x1050, kLutWrite = 0x1054, kFfcReadOut = 0x1058;
  const struct Case {
    int kind;
    const char* protocol;
    bool commanded;    // "LUTReadOut" and "LUTWrite"
    int flatRows;      // FlatFieldCount holds 3; "FFCIndex" has the maximum 15
  } cases[] = {{1, "Ascii_Only", true, 16}, {1, "Full_Protocol", false, 16}, {6, "Ascii_Only", false, 3}};
  camera.Write(0x1010, 3);    // FlatFieldCount
  camera.Write(0x1044, 77);   // FFCValue
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SCOPED_TRACE(c.protocol);
    for (uint32_t reg : {kLutReadOut, kLutWrite, kFfcReadOut}) camera.Write(reg, 0);
    g_openDeviceKind = c.kind;
    camera.WriteProtocol(c.protocol);
    ZunLutDialog d;
    d.show();
    d.updateLutControls();
    run(button(d, "pushButton_read"), d);
    EXPECT_EQ(camera.Read(kLutReadOut), c.commanded ? 1u : 0u);
    EXPECT_EQ(d.tables().lutValue.size(), 4096u);
    run(button(d, "pushButton_write"), d);
    EXPECT_EQ(camera.Read(kLutWrite), c.commanded ? 1u : 0u);
    selectTab(d, 2);
    run(button(d, "pushButton_read"), d);
    EXPECT_EQ(camera.Read(kFfcReadOut), 0u);
    auto* view = child<QTableView>(&d, "tableView_ffc");
    ASSERT_EQ(view->model()->rowCount(), c.flatRows);
    if (c.kind == 1) { EXPECT_EQ(view->model()->index(15, 2).data().toString(), "77"); }
  }
  camera.WriteProtocol("");
  g_openDeviceKind = 7;
}

// Removing selected defect rows takes them from the last selected to the
// first; on a GigE Vision camera each removal follows a search of the
// camera's list that leaves the list's selection on the point, a Camera Link
// camera has none. The progress counts the points from 1 and the removed
// rows leave the table.
TEST_F(LutDialogCamera, SelectedDefectsAreRemovedFromTheLastToTheFirst) {
  using namespace correctiontest;
  const CorrectionCamera& camera = CorrectionCamera::Get();
  constexpr uint32_t kSelect = 0x1024;  // DefectPixelSelect
  const QPoint list[] = {{10, 20}, {30, 40}, {50, 60}};
  const struct Case {
    int kind;
    uint32_t selectAfter;  // 99 when nothing searched the list
  } cases[] = {{7, 2}, {1, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    g_openDeviceKind = c.kind;
    camera.Write(kDefectTotal, 3);
    for (uint32_t i = 0; i < 3; ++i) {
      camera.Write(kDefectBase + 8 * i, static_cast<uint32_t>(list[i].x()));
      camera.Write(kDefectBase + 8 * i + 4, static_cast<uint32_t>(list[i].y()));
    }
    ZunLutDialog d;
    d.show();
    selectTab(d, 1);
    run(button(d, "pushButton_read"), d);
    auto* view = child<QTableView>(&d, "tableView_badPixel");
    ASSERT_EQ(view->model()->rowCount(), 3);
    const auto rowAt = [&](int row) { return view->visualRect(view->model()->index(row, 1)).center(); };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowAt(2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rowAt(0));
    ASSERT_EQ(view->selectionModel()->selectedRows().size(), 2);
    camera.Write(kSelect, 99);
    QSignalSpy progress(d.thread(), &LutThread::signal_progress_value);
    run(button(d, "pushButton_remove"), d);
    QList<int> values;
    for (const auto& call : progress) values << call.at(0).toInt();
    EXPECT_EQ(values, (QList<int>{0, 1, 2}));
    // (10, 20) went first, (50, 60) last.
    EXPECT_EQ(camera.Read(kWriteX), 50u);
    EXPECT_EQ(camera.Read(kWriteY), 60u);
    EXPECT_EQ(camera.Read(kSelect), c.selectAfter);
    ASSERT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(view->model()->index(0, 1).data().toString(), "30");
    EXPECT_EQ(view->model()->index(0, 2).data().toString(), "40");
  }
  g_openDeviceKind = 7;
}

// The camera's switches and selector through the window: the "Enable" box of
// each tab writes its feature (the flat field's by its older name) and tells
// the panel; "Write to Camera" switches the lookup table off for the transfer
// and on again; the selector lists the camera's tables and chooses one; the
// defect tab offers the camera's save and clear commands, adds the typed
// point and fills the point fields from a clicked row.
TEST_F(LutDialogCamera, SwitchesSelectorAndDefectCommands) {
  using namespace correctiontest;
  const CorrectionCamera& camera = CorrectionCamera::Get();
  constexpr uint32_t kLutEnable = 0x1060, kDefectEnable = 0x1064, kFfEnable = 0x1068;
  constexpr uint32_t kSave = 0x1070, kClearAll = 0x1074;
  for (uint32_t reg : {kLutEnable, kDefectEnable, kFfEnable, kSave, kClearAll}) camera.Write(reg, 0);
  camera.Write(kLutSelector, 1);
  ZunLutDialog d;
  QSignalSpy told(&d, &ZunLutDialog::signal_update_date_prasing);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  d.updateLutControls();

  auto* selector = child<QComboBox>(&d, "comboBoxSelectLut");
  ASSERT_TRUE(selector->isVisible());
  EXPECT_TRUE(child<QLabel>(&d, "label_selectLut")->isVisible());
  QStringList entries;
  for (int i = 0; i < selector->count(); ++i) entries << selector->itemText(i);
  EXPECT_EQ(entries, (QStringList{"Luminance", "Red", "Green"}));
  EXPECT_EQ(selector->currentText(), "Red");
  QTest::keyClick(selector, Qt::Key_Down);
  EXPECT_EQ(selector->currentText(), "Green");
  EXPECT_EQ(camera.Read(kLutSelector), 2u);

  auto* lutEnable = child<QCheckBox>(&d, "checkBox_lutEnable");
  clickBox(lutEnable);
  EXPECT_EQ(camera.Read(kLutEnable), 1u);
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told.takeFirst(), (QList<QVariant>{0, true}));

  // During the transfer the camera's lookup table is off.
  std::vector<uint32_t> during;
  QObject::connect(d.thread(), &LutThread::signal_progress_value, &d,
                   [&] { during.push_back(camera.Read(kLutEnable)); }, Qt::BlockingQueuedConnection);
  run(button(d, "pushButton_write"), d);
  ASSERT_FALSE(during.empty());
  EXPECT_EQ(std::count(during.begin(), during.end(), 1u), 0);
  EXPECT_EQ(camera.Read(kLutEnable), 1u);
  EXPECT_TRUE(lutEnable->isChecked());
  ASSERT_EQ(told.size(), 2);
  EXPECT_EQ(told.at(0), (QList<QVariant>{0, false}));
  EXPECT_EQ(told.at(1), (QList<QVariant>{0, true}));
  told.clear();

  selectTab(d, 2);
  clickBox(child<QCheckBox>(&d, "checkBox_ffc"));
  EXPECT_EQ(camera.Read(kFfEnable), 1u);
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told.takeFirst(), (QList<QVariant>{2, true}));

  // The panel's notice of a device change reads the three switches back.
  camera.Write(kLutEnable, 0);
  camera.Write(kDefectEnable, 1);
  camera.Write(kFfEnable, 0);
  d.slot_update_date_prasing(0, true);
  EXPECT_FALSE(lutEnable->isChecked());
  EXPECT_TRUE(child<QCheckBox>(&d, "checkBox_badPixel")->isChecked());
  EXPECT_FALSE(child<QCheckBox>(&d, "checkBox_ffc")->isChecked());

  selectTab(d, 1);
  ASSERT_TRUE(button(d, "pushButton_save")->isVisible());
  ASSERT_TRUE(button(d, "pushButtonRemoveAll")->isVisible());
  QTest::mouseClick(button(d, "pushButton_save"), Qt::LeftButton);
  EXPECT_EQ(camera.Read(kSave), 1u);

  camera.Write(kDefectTotal, 0);
  auto* column = child<QSpinBox>(&d, "spinBox_column");
  auto* row = child<QSpinBox>(&d, "spinBox_row");
  for (auto [box, value] : {std::pair{column, 11}, std::pair{row, 22}}) {
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
  }
  run(button(d, "pushButton_add"), d);
  EXPECT_EQ(camera.Read(kWriteX), 11u);
  EXPECT_EQ(camera.Read(kWriteY), 22u);
  auto* view = child<QTableView>(&d, "tableView_badPixel");
  ASSERT_EQ(view->model()->rowCount(), 1);
  EXPECT_EQ(view->model()->index(0, 1).data().toString(), "11");
  EXPECT_EQ(view->model()->index(0, 2).data().toString(), "22");
  column->setValue(0);
  row->setValue(0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 1)).center());
  EXPECT_EQ(column->value(), 11);
  EXPECT_EQ(row->value(), 22);

  QTest::mouseClick(button(d, "pushButtonRemoveAll"), Qt::LeftButton);
  EXPECT_EQ(camera.Read(kClearAll), 1u);
  EXPECT_EQ(view->model()->rowCount(), 0);
  EXPECT_TRUE(d.grab().save(screenshotDir() + "/lookup_tables_defects.png"));
}

// Starts "Read from Camera" and presses the progress window's Cancel once two
// of the table's `entries` have been read; the text of a box that followed,
// if any came.
QString cancelReadAfterTwoEntries(ZunLutDialog& d, int entries) {
  QTest::mouseClick(button(d, "pushButton_read"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] {
    const ZunProgressDlg* progress = d.progressDialog();
    return progress && progress->bar()->maximum() == entries && progress->bar()->value() >= 2;
  }, 30000));
  if (d.progressDialog()) {
    EXPECT_TRUE(d.progressDialog()->cancelButton()->isEnabled());
    EXPECT_TRUE(d.progressDialog()->grab().save(screenshotDir() + "/lookup_tables_reading.png"));
  }
  QString said;
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QBaseMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    said = box->textLabel()->text();
    QTest::mouseClick(box->yesButton(), Qt::LeftButton);
  });
  answer.start();
  if (d.progressDialog()) QTest::mouseClick(d.progressDialog()->cancelButton(), Qt::LeftButton);
  // The run's end slot closes the progress window and shows any box before
  // the wait sees the dialog idle.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isBusy(); }, 30000));
  return said;
}

// A cancelled read ends without a failure box, as the user asked for it; it
// has replaced the tables with the entries it read: the window shows them,
// and "Write to Camera" sends what it shows.
TEST_F(LutDialogCamera, ACancelledReadShowsWhatTheTablesHold) {
  CorrectionCamera& camera = CorrectionCamera::Get();
  constexpr int kEntries = 10;
  camera.Write(0x1010, kEntries);  // FlatFieldCount
  for (int i = 0; i < kEntries; ++i) camera.Write(correctiontest::kFlatBase + 4 * i, 100 + i);
  for (int i = 0; i < 4096; ++i) camera.Write(correctiontest::kLutBase + 4 * i, 4095 - i);
  QTemporaryDir dir;
  ZunLutDialog d;
  d.show();

  // The lookup table: the curve was the straight line, it becomes the entries read.
  d.updateLutControls();
  EXPECT_EQ(cancelReadAfterTwoEntries(d, 4096), QString());
  const std::vector<QPoint> curve = d.curve()->points();
  ASSERT_EQ(curve.size(), d.tables().lutValue.size());
  EXPECT_EQ(curve.at(1), QPoint(1, 4094));
  for (size_t i = 0; i < curve.size(); ++i)
    ASSERT_EQ(curve[i], QPoint(d.tables().lutIndex[i], d.tables().lutValue[i])) << i;

  // The flat field: one imported row before, the rows read after.
  selectTab(d, 2);
  writeText(dir.filePath("ffc.csv"), "comment line\r\ninput,output\r\n7,70\r\n");
  ASSERT_TRUE(d.importFrom(dir.filePath("ffc.csv")));
  auto* view = child<QTableView>(&d, "tableView_ffc");
  ASSERT_EQ(view->model()->rowCount(), 1);
  EXPECT_EQ(cancelReadAfterTwoEntries(d, kEntries), QString());
  const int shown = view->model()->rowCount();
  EXPECT_GE(shown, 2);
  EXPECT_LT(shown, kEntries) << "the read ran to its end";
  for (int row = 0; row < shown; ++row) {
    EXPECT_EQ(view->model()->index(row, 1).data().toString(), QString::number(row)) << row;
    EXPECT_EQ(view->model()->index(row, 2).data().toString(), QString::number(100 + row)) << row;
  }
  for (int i = 0; i < kEntries; ++i) camera.Write(correctiontest::kFlatBase + 4 * i, 0);
  run(button(d, "pushButton_write"), d);
  for (int i = 0; i < kEntries; ++i)
    EXPECT_EQ(camera.Read(correctiontest::kFlatBase + 4 * i), i < shown ? 100u + i : 0u) << i;
  EXPECT_EQ(camera.Read(correctiontest::kFlatBase + 4 * 7), shown > 7 ? 107u : 0u) << "no row the window did not show";
}

}  // namespace

int main(int argc, char** argv) {
  usePrivateLoopback();
  ::testing::AddGlobalTestEnvironment(new QtApplication);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

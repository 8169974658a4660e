// Framescope's main window on an X server of the test's own, over Aravis'
// fake GigE Vision camera and the simulated boards: the first scan lists the
// camera, opening it fills the property browser, an edit in the browser
// reaches the camera, a refused edit restores the editor, a continuous grab
// fills the status bar and the central view, and the windows are
// photographed into screenshots/framescope/.
// The fixture first: it brings Aravis' headers, which Qt's "signals" keyword would break.
#include "viewer_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLabel>
#include <QDockWidget>
#include <QMenu>
#include <QReadWriteLock>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <QWindow>

#include <atomic>
#include <cmath>
#include <functional>
#include <optional>

#include "BoardLibrary.h"
#include "CommandRules.h"
#include "QBaseDialog.h"
#include "PollingThread.h"
#include "PropertyThread.h"
#include "QBaseMessageBox.h"
#include "ZunFrameGrabber.h"
#include "ImageBuffer.h"
#include "MainWindow.h"
#include "MolbHistogram.h"
#include "ZunHistogramCurve.h"
#include "MolbMeasureLength.h"
#include "MolbRoiHistogram.h"
#include "IQtImageFftWidget.h"
#include "ZunCcfOperation.h"
#include "ZunFileDialog.h"
#include "ZunFirmwareUpgradeDlg.h"
#include <QFileDialog>
#include "MolbMainWidget.h"
#include "PipelineAcquisition.h"
#include "QBaseFileDialog.h"
#include "QCustomPictureWidget.h"
#include "ZunVideoX264.h"
#include "system_probe.h"
#include "video_recorder.h"
#include "QCameraPropertyFeature.h"
#include "QOutputWidget.h"
#include "QZunTreePropertyBrowser.h"
#include "RegisterToolDlg.h"
#include "QtCameraProperty.h"
#include "ViewerGlobals.h"
#include "ViewerSettings.h"
#include "ZunSendTablesDlg.h"
#include "ZunSerialControlDlg.h"
#include "ZunSignalCheckDlg.h"
#include "BoardLegends.h"
#include "GrabcoreParams.h"
#include "LineProfileDocks.h"
#include "MolbTableWidget.h"
#include "ZunBadPixelDlg.h"
#include "ZunLineDetectionWidget.h"
#include "ZunLutDialog.h"
#include "PixelCapture.h"
#include "ZunPixelCapture.h"
#include "screen_session.h"

namespace {

TEST_F(Viewer, TheFirstScanListsTheCameraBehindItsInterface) {
  ASSERT_TRUE(QTest::qWaitFor([] { return cameraRow() != nullptr && idle(); }, 30000));
  QTreeWidgetItem* row = cameraRow();
  EXPECT_TRUE(row->text(0).endsWith("(127.0.0.1)")) << row->text(0).toStdString();
  EXPECT_EQ(row->text(1), "127.0.0.1");
  EXPECT_EQ(row->parent()->text(0), "GigEVision - lo");
  EXPECT_EQ(window->titleText(), "Framescope");
  EXPECT_TRUE(window->action("actionOPen_device")->isEnabled());
  EXPECT_FALSE(window->action("actionGrab_Continuous")->isEnabled());
  EXPECT_FALSE(window->action("actionCommand")->isVisible()) << "debug actions are hidden in normal mode";
  shoot("main_window_scanned.png");
}

TEST_F(Viewer, OpeningFillsTheBrowserAndEditsReachTheCamera) {
  openCamera();
  QtCameraProperty* panel = window->cameraPanel();
  EXPECT_FALSE(window->action("actionOPen_device")->isEnabled());
  EXPECT_TRUE(window->action("actionClose_device")->isEnabled());
  EXPECT_TRUE(outputTexts().contains("Load All Feature Success"));
  panel->tabs()->setCurrentIndex(1);

  auto* width = panel->cameraEditor("Width");
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->value().toLongLong(), cameraInt("Width"));
  EXPECT_FALSE(panel->cameraTree()->topLevelItem(0)->isHidden());

  // The user types a new width and leaves the field.
  auto* spin = dynamic_cast<QDoubleSpinBox*>(width->widget());
  ASSERT_NE(spin, nullptr);
  const qint64 target = width->value().toLongLong() - 64;
  spin->setFocus();
  spin->setValue(static_cast<double>(target));
  emit spin->editingFinished();
  ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, 10000));
  (void)QTest::qWaitFor([&] { return cameraInt("Width") == target; }, 10000);
  EXPECT_EQ(cameraInt("Width"), target);
  // The camera itself holds the width.
  guint32 reg = 0;
  ASSERT_TRUE(arv_fake_camera_read_register(arv_gv_fake_camera_get_fake_camera(vornctest::FakeCamera()),
                                            ARV_FAKE_CAMERA_REGISTER_WIDTH, &reg));
  EXPECT_EQ(static_cast<qint64>(reg), target);
  EXPECT_EQ(width->previousValue().toLongLong(), target) << "an accepted value becomes the restore point";

  // The feature table describes the edited feature.
  QCameraPropertyFeature* table = window->featureTable();
  ASSERT_GE(table->rowCount(), 2);
  EXPECT_EQ(table->item(0, 1)->text(), "Width");
  EXPECT_EQ(table->item(1, 1)->text(), QString::number(target));

  // A step at the maximum stays there; the camera never sees a value past it.
  QVariant maximum;
  ASSERT_TRUE(width->maximum(maximum));
  width->setValue(maximum);
  dynamic_cast<QtZunPropertyDoubleSpinBox*>(width)->stepBy(1);
  ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, 10000));
  (void)QTest::qWaitFor([&] { return cameraInt("Width") == maximum.toLongLong(); }, 10000);
  EXPECT_EQ(cameraInt("Width"), maximum.toLongLong());

  // A value the camera refuses puts the editor back to the camera's value.
  auto* format = dynamic_cast<QtZunPropertyComboBox*>(panel->cameraEditor("PixelFormat"));
  ASSERT_NE(format, nullptr);
  const QString current = format->value().toString();
  format->setEntries(format->entries() << "NoSuchFormat");
  format->setValue(current);
  format->setCurrentIndex(format->count() - 1);
  ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, 10000));
  (void)QTest::qWaitFor([&] { return format->value().toString() == current && format->currentText() == current; }, 10000);
  EXPECT_EQ(format->value().toString(), current);
  EXPECT_EQ(format->currentText(), current);

  QTreeWidgetItem* row = panel->cameraTree()->topLevelItem(0);
  panel->cameraTree()->setCurrentItem(row->child(0));
  shoot("camera_panel.png", panel);
  shoot("main_window_open.png");
}

TEST_F(Viewer, UserLevelHidesExpertFeatures) {
  openCamera();
  QtCameraProperty* panel = window->cameraPanel();
  panel->tabs()->setCurrentIndex(1);
  auto hiddenRows = [panel] {
    int hidden = 0;
    QZunTreePropertyBrowser* tree = panel->cameraTree();
    for (int t = 0; t < tree->topLevelItemCount(); ++t)
      for (int c = 0; c < tree->topLevelItem(t)->childCount(); ++c) hidden += tree->topLevelItem(t)->child(c)->isHidden();
    return hidden;
  };
  panel->userLevelCombo()->setCurrentIndex(2);
  EXPECT_EQ(softwareLevel, 3);
  const int guru = hiddenRows();
  panel->userLevelCombo()->setCurrentIndex(0);
  EXPECT_EQ(softwareLevel, 1);
  EXPECT_GE(hiddenRows(), guru);
  panel->setSoftwareLevel(7);
  EXPECT_EQ(panel->userLevelCombo()->currentIndex(), 0);

  // The feature-type filter shows one category at a time.
  QComboBox* type = panel->featureTypeCombo();
  ASSERT_GE(type->count(), 3);
  EXPECT_EQ(type->itemText(0), "All Feature");
  type->setCurrentIndex(2);
  QZunTreePropertyBrowser* tree = panel->cameraTree();
  int shown = 0;
  for (int t = 0; t < tree->topLevelItemCount(); ++t)
    if (!tree->topLevelItem(t)->isHidden()) {
      ++shown;
      EXPECT_EQ(tree->topLevelItem(t)->text(0), type->itemText(2));
    }
  EXPECT_EQ(shown, 1);
  type->setCurrentIndex(0);
}

// The camera's frames through the acquisition thread: counted in the status
// bar and drawn by the central view until the stop.
TEST_F(Viewer, ContinuousGrabCountsAndShowsFrames) {
  openCamera();
  // The first timer tick put the built-in background picture into the view.
  const QSize background = QImage(QStringLiteral(":/Image/BackgroundSpecial")).size();
  EXPECT_TRUE(QTest::qWaitFor([background] {
    FrameLocker lock(FrameLocker::kRead);
    return currentFrame != nullptr && QSize(currentFrame->width, currentFrame->height) == background;
  }, 5000)) << background.width() << "x" << background.height();
  shoot("background_picture.png");
  auto* view = qobject_cast<MolbMainWidget*>(window->centralView());
  ASSERT_NE(view, nullptr) << "the pipeline's view is the central widget";
  const int64_t width = cameraInt("Width"), height = cameraInt("Height");
  QLabel* count = window->statusLabel("frameCount");
  auto counted = [count] { return count->text().mid(count->text().indexOf(':') + 1).toLongLong(); };
  ASSERT_TRUE(window->action("actionGrab_Continuous")->isEnabled());
  window->action("actionGrab_Continuous")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return g_grabbing && counted() >= 5; }, 15000)) << count->text().toStdString() << " " << outputTexts().join(" | ").toStdString();
  EXPECT_TRUE(window->action("actionGrab_Stop")->isEnabled());
  EXPECT_FALSE(window->action("actionOPen_device")->isEnabled());
  EXPECT_TRUE(window->statusLabel("frameRate")->text().startsWith("Frame Rate:"));
  // The rate is measured over an interval of its own: it may follow the count.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->statusLabel("frameRate")->text() != "Frame Rate:0.00 fps"; }, 5000))
      << window->statusLabel("frameRate")->text().toStdString();
  {
    FrameLocker lock(FrameLocker::kRead);
    ASSERT_NE(currentFrame, nullptr);
    EXPECT_EQ(currentFrame->width, width);
    EXPECT_EQ(currentFrame->height, height);
  }
  // The fake camera's ramp on screen: the view is not one flat colour.
  bool varied = false;
  (void)QTest::qWaitFor([&] {
    const QImage shown = view->view()->grab().toImage();
    for (int x = 0; x < shown.width() && !varied; x += 7)
      varied = shown.pixel(x, shown.height() / 3) != shown.pixel(0, shown.height() / 3);
    return varied;
  }, 10000);
  EXPECT_TRUE(varied) << "the central view draws the frames";
  shoot("continuous_grab.png");

  // The firmware command is refused during a grab; after it, the feature
  // polling and the camera's heartbeat time-out rest while its dialog runs
  // and come back as they were.
  const auto heartbeat = [] {
    int64_t value = 0;
    EXPECT_EQ(ZunDevGetPrm(g_deviceHandle, 4, &value), 0);
    return value;
  };
  const int64_t before = heartbeat();
  EXPECT_GT(before, 0);
  const QObject* panel = window->cameraPanel();
  auto* polling = panel->findChild<PollingThread*>();
  ASSERT_NE(polling, nullptr);
  EXPECT_TRUE(polling->isRunning());
  QString refusal;
  EXPECT_TRUE(answerModal([] { window->action("actionFirmware")->trigger(); },
                          [&](QBaseDialog* dialog) {
                            if (auto* box = qobject_cast<QBaseMessageBox*>(dialog)) refusal = box->textLabel()->text();
                            dialog->reject();
                          }));
  EXPECT_EQ(refusal, "During image acquisition, please exit before doing this operation !");
  EXPECT_TRUE(polling->isRunning());

  window->action("actionGrab_Stop")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return !g_grabbing; }, 10000));
  bool upgradeShown = false, pollingRested = false;
  int64_t during = 0;
  EXPECT_TRUE(answerModal([] { window->action("actionFirmware")->trigger(); },
                          [&](QBaseDialog* dialog) {
                            upgradeShown = qobject_cast<ZunFirmwareUpgradeDlg*>(dialog) != nullptr;
                            pollingRested = !polling->isRunning();
                            during = heartbeat();
                            dialog->reject();
                          }));
  EXPECT_TRUE(upgradeShown);
  EXPECT_TRUE(pollingRested);
  EXPECT_EQ(during, -1);
  EXPECT_EQ(heartbeat(), before);
  EXPECT_TRUE(polling->isRunning());
  // The serial terminal rests them while it is open; its command given again
  // while it stands changes nothing (the time-out kept is the camera's, not
  // the -1 of the first), and its close brings both back.
  auto* terminal = window->findChild<ZunSerialControlDlg*>();
  ASSERT_NE(terminal, nullptr);
  for (int i = 0; i < 2; ++i) window->action("actionSerialControl")->trigger();
  EXPECT_TRUE(terminal->isVisible());
  EXPECT_FALSE(polling->isRunning());
  EXPECT_EQ(heartbeat(), -1);
  terminal->close();
  EXPECT_FALSE(terminal->isVisible());
  EXPECT_EQ(heartbeat(), before);
  EXPECT_TRUE(QTest::qWaitFor([&] { return polling->isRunning(); }, 5000));
  QTest::qWait(100);
  const uint64_t stopped = window->acquisition()->frameCount();
  QTest::qWait(300);
  EXPECT_EQ(window->acquisition()->frameCount(), stopped) << "no frames are counted after the stop";
  EXPECT_LE(static_cast<uint64_t>(counted()), stopped);
  EXPECT_TRUE(window->action("actionGrab_Continuous")->isEnabled());

  // A grab the central view asks for starts a continuous one.
  emit view->signalStartGrab();
  EXPECT_TRUE(QTest::qWaitFor([] { return g_grabbing.load(); }, 10000)) << outputTexts().join(" | ").toStdString();
  window->action("actionGrab_Stop")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return !g_grabbing; }, 10000));

  // The tool bar's exclusive tools set the view's overlay.
  window->action("actionROi_Analytics")->trigger();
  EXPECT_EQ(view->view()->overlay(), 2);
  EXPECT_FALSE(window->action("actionMarker")->isChecked());
  window->action("actionROi_Analytics")->trigger();
  EXPECT_EQ(view->view()->overlay(), 0);
  window->action("actionMarker")->trigger();
  EXPECT_EQ(view->view()->overlay(), 1);
}

TEST_F(Viewer, CalibrationWithoutABoardSaysSo) {
  window->outputPane()->slot_item_clear();
  window->action("actionCabliration")->setEnabled(true);
  window->action("actionCabliration")->trigger();
  EXPECT_EQ(outputTexts(), QStringList{"Board has not been OPened"});
}

TEST_F(Viewer, MenusAndStatusBar) {
  EXPECT_EQ(window->statusLabel("frameRate")->text(), "Frame Rate:0.00 fps");
  EXPECT_TRUE(window->statusLabel("marker")->isVisible());
  EXPECT_FALSE(window->statusLabel("lineRate")->isVisible());
  QStringList titles;
  for (QAction* a : window->contentWidget()->menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles, (QStringList{"File(F)", "Camera(C)", "View(V)", "Tools(T)", "Help(H)"}));
  QMenu* camera = window->menu("menuRun");
  camera->popup(window->contentWidget()->menuBar()->mapToGlobal(QPoint(60, 22)));
  QTest::qWait(200);
  shoot("menu_camera.png");
  camera->hide();
  QMenu* file = window->menu("menuFile_F");
  file->popup(window->contentWidget()->menuBar()->mapToGlobal(QPoint(5, 22)));
  QTest::qWait(200);
  shoot("menu_file.png");
  file->hide();
}

TEST_F(Viewer, LanguageSwitchRetitlesTheWindow) {
  window->action("actionChinese")->trigger();
  EXPECT_EQ(LanguageType, 0);
  EXPECT_EQ(window->menu("menuFile_F")->title(), QString::fromUtf8("文件(F)"));
  EXPECT_EQ(window->menu("menuHelp_H")->title(), QString::fromUtf8("帮助(H)"));
  EXPECT_EQ(window->dock(0)->windowTitle(), QString::fromUtf8("相机属性"));
  EXPECT_EQ(window->dock(3)->windowTitle(), QString::fromUtf8("输出信息"));
  EXPECT_EQ(window->outputPane()->clearAction()->text(), QString::fromUtf8("清除"));
  EXPECT_TRUE(window->action("actionChinese")->isChecked());
  EXPECT_FALSE(window->action("actionEnglish")->isChecked());
  window->slot_command_status(QString::fromUtf8("中文界面"), 0);
  shoot("main_window_chinese.png");
  window->action("actionEnglish")->trigger();
  EXPECT_EQ(window->menu("menuFile_F")->title(), "File(F)");
  EXPECT_EQ(window->dock(0)->windowTitle(), "Camera Property");
}

TEST_F(Viewer, ClosingTheDeviceRestoresTheCommands) {
  openCamera();
  // The serial terminal reads through the camera: it ends before the camera closes.
  window->action("actionSerialControl")->trigger();
  auto* terminal = window->findChild<ZunSerialControlDlg*>();
  ASSERT_NE(terminal, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([terminal] { return terminal->isVisible(); }, 5000));
  window->action("actionClose_device")->trigger();
  EXPECT_FALSE(terminal->isVisible()) << "the terminal was closed before the camera";
  ASSERT_TRUE(QTest::qWaitFor([] { return !g_deviceOpen && idle(); }, 10000));
  (void)QTest::qWaitFor([] { return window->action("actionOPen_device")->isEnabled(); }, 10000);
  EXPECT_TRUE(window->action("actionOPen_device")->isEnabled());
  EXPECT_FALSE(window->action("actionGrab_1_Shot")->isEnabled());
  EXPECT_EQ(window->cameraPanel()->cameraTree()->topLevelItemCount(), 0);
}

// A simulated Camera Link board opened from its row: its parameter tree, the
// PCIe and link labels, and an edit that the board model takes.
TEST_F(Viewer, OpeningABoardFillsTheFrameGrabberTree) {
  QtCameraProperty* panel = window->cameraPanel();
  openCameraLinkBoard();
  if (HasFatalFailure()) return;
  EXPECT_EQ(g_boardLoaded, 1);
  EXPECT_TRUE(window->statusLabel("pcie")->isVisible());
  EXPECT_TRUE(window->statusLabel("pcie")->text().startsWith("PCIe State:"));
  EXPECT_TRUE(window->statusLabel("lampFrameValid")->isVisible());
  EXPECT_TRUE(window->action("actionSaveTrcf")->isEnabled());

  QtZunProperty* height = panel->boardEditor("Image Height");
  ASSERT_NE(height, nullptr);
  auto* spin = dynamic_cast<QSpinBox*>(height->widget());
  ASSERT_NE(spin, nullptr);
  const int target = spin->value() == 1000 ? 1024 : 1000;
  spin->setValue(target);
  emit spin->editingFinished();
  ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, 10000));
  (void)QTest::qWaitFor([&] { return currentFrameGrabber->findParamByName("Image Height")->value == target && height->value().toInt() == target; }, 10000);
  EXPECT_EQ(currentFrameGrabber->findParamByName("Image Height")->value, target);
  EXPECT_EQ(height->value().toInt(), target);

  window->outputPane()->slot_item_clear();
  window->action("actionCabliration")->setEnabled(true);
  window->action("actionCabliration")->trigger();
  EXPECT_EQ(outputTexts(), QStringList{"Camera has not been OPened"});

  // The board's configuration file: saved under a name without suffix, loaded back into the title.
  const QString dir = QString(qgetenv("VORN_DATA_DIR")) + "/trcf";
  QDir(dir).removeRecursively();  // no file of an earlier run stands in for the ones saved here
  QDir().mkpath(dir);
  ASSERT_TRUE(window->saveBoardConfiguration(dir + "/board"));
  ASSERT_TRUE(QFile::exists(dir + "/board.trcf"));
  EXPECT_TRUE(window->openBoardConfiguration(dir + "/board.trcf"));
  EXPECT_EQ(window->titleText(), "Framescope - board.trcf");
  EXPECT_FALSE(window->openBoardConfiguration(dir + "/missing.trcf"));
  EXPECT_FALSE(outputTexts().isEmpty());
  // A name outside ASCII (Chinese, and letters GB2312 lacks), typed into the
  // dialogs of File -> Save and Open Configuration File, keeps its letters on
  // disk and opens again.
  const QString wide = QString::fromUtf8("板卡 ø ñ");
  window->outputPane()->slot_item_clear();
  ASSERT_TRUE(chooseFile("actionSaveTrcf", dir, wide, QDialogButtonBox::Save));
  EXPECT_TRUE(QFile::exists(dir + "/" + wide + ".trcf")) << QDir(dir).entryList().join(' ').toStdString();
  ASSERT_TRUE(chooseFile("actionOpenTrcf", dir, wide + ".trcf", QDialogButtonBox::Open));
  EXPECT_EQ(window->titleText(), "Framescope - " + wide + ".trcf") << outputTexts().join('\n').toStdString();
  EXPECT_TRUE(outputTexts().isEmpty()) << outputTexts().join('\n').toStdString();
  panel->boardTree()->setCurrentItem(panel->boardTree()->topLevelItem(0)->child(0));
  shoot("board_tree.png");
  window->action("actionClose_device")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return idle() && !currentFrameGrabber->isOpen(); }, 10000));
  (void)QTest::qWaitFor([] { return !window->statusLabel("pcie")->isVisible() && !window->mainTimer()->isActive(); }, 10000);
  EXPECT_FALSE(window->statusLabel("pcie")->isVisible());
  EXPECT_FALSE(window->mainTimer()->isActive());
  EXPECT_EQ(window->titleText(), "Framescope") << "closing the device removes the file's name";
  // A tree that completes after the board closed (a close that overtook the
  // load) tells the line state again and leaves the board unloaded.
  QSignalSpy told(panel, &QtCameraProperty::signal_update_pcieLineState);
  const QObject* panelObject = panel;
  auto* loader = panelObject->findChild<PropertyThread*>();
  ASSERT_NE(loader, nullptr);
  QCoreApplication::processEvents();  // the close's queued end of stale loads
  emit loader->signal_load_all_boardProperty();
  EXPECT_EQ(told.count(), 1);
  EXPECT_EQ(g_boardLoaded, 0);
  EXPECT_FALSE(window->statusLabel("pcie")->isVisible());
}

// Two edits of the Camera Link board's tree made at once, the first refused
// by the board: each result lands on its own editor, which then shows what
// the board holds.
// The 10-GigE board holds its serial number as eight characters: the Frame
// Grabber tab shows them after "FG". Its flash holds the area-scan
// configuration of its camera (25 frames per second): the board opens with
// it, and a grab tells the camera's frame rate and no line rate.
TEST_F(Viewer, TheTenGigEBoardShowsWhatItHolds) {
  // No local copy of an earlier run's configuration stands in for the flash's.
  QDir(QString(qgetenv("VORN_DATA_DIR")) + "/Dededaz_O/Grabber/Config").removeRecursively();
  openBoardRow("Master A # GigE Vision camera");
  if (HasFatalFailure()) return;
  QtZunProperty* serial = window->cameraPanel()->boardEditor("Serial Number");
  ASSERT_NE(serial, nullptr);
  auto* edit = dynamic_cast<QLineEdit*>(serial->widget());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "FG25010011");
  QtZunProperty* scan = window->cameraPanel()->boardEditor("Scan Type");
  ASSERT_NE(scan, nullptr);
  auto* scanType = dynamic_cast<QComboBox*>(scan->widget());
  ASSERT_NE(scanType, nullptr);
  EXPECT_EQ(scanType->currentText().toStdString(), "Area");
  window->action("actionGrab_Continuous")->trigger();
  EXPECT_TRUE(QTest::qWaitFor([] { return window->statusLabel("frameRate")->text() == "Frame Rate:25.00 fps"; }, 10000))
      << window->statusLabel("frameRate")->text().toStdString();
  EXPECT_FALSE(window->statusLabel("lineRate")->isVisible());
  window->action("actionGrab_Stop")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return !g_grabbing; }, 10000));
  window->action("actionClose_device")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, 30000));
}

TEST_F(Viewer, EachBoardWriteResultLandsOnItsOwnParameter) {
  QtCameraProperty* panel = window->cameraPanel();
  openCameraLinkBoard();
  if (HasFatalFailure()) return;
  QtZunPropertyComboBox* choice = nullptr;
  for (QWidget* w : panel->boardTree()->findChildren<QWidget*>()) {
    auto* combo = dynamic_cast<QtZunPropertyComboBox*>(QtZunProperty::of(w));
    if (combo && combo->editable() && combo->isEnabled() && combo->count() > 1 && combo->name() != "Image Type" &&
        combo->name() != "Data Format" && combo->name() != "Bayer Pattern")
      choice = combo;
  }
  ASSERT_NE(choice, nullptr) << "the board has a parameter of choices";
  QtZunProperty* height = panel->boardEditor("Image Height");
  ASSERT_NE(height, nullptr);
  auto* spin = dynamic_cast<QSpinBox*>(height->widget());
  ASSERT_NE(spin, nullptr);
  const QString name = choice->name(), current = choice->currentText();
  choice->setEntries(choice->entries() << "NoSuchChoice");
  choice->setValue(current);
  const int target = spin->value() == 1000 ? 1024 : 1000;
  // Both changes reach the panel before either write has ended.
  choice->setCurrentIndex(choice->count() - 1);
  spin->setValue(target);
  emit spin->editingFinished();
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !panel->worker()->isRunning(); }, 20000));
  QApplication::processEvents();
  EXPECT_EQ(currentFrameGrabber->findParamByName("Image Height")->value, target) << "the accepted write";
  EXPECT_EQ(height->value().toInt(), target) << "the height editor shows the board's value";
  EXPECT_EQ(choice->currentText().toStdString(), current.toStdString()) << name.toStdString() << ": the refused choice is put back";
  window->action("actionClose_device")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return idle() && !currentFrameGrabber->isOpen(); }, 10000));
}

// The modal dialogs of the Help and Tools menus, photographed while they run.
TEST_F(Viewer, DialogsOnScreen) {
  struct Case {
    const char* action;
    const char* shot;
  };
  for (const Case& c : {Case{"actionAbout_VornC", "about_box.png"}, Case{"actionOptions", "options_dialog.png"},
                        Case{"actionPreference", "preference_dialog.png"}}) {
    EXPECT_TRUE(answerModal(c.action, c.shot)) << c.action;
  }
}

// A camera with the host's own address is opened only after its user
// confirmed an address to force; cancelling the question abandons the open.
TEST_F(Viewer, AnUnusableAddressAsksForOneToForce) {
  ASSERT_TRUE(QTest::qWaitFor([] { return cameraRow() != nullptr && idle(); }, 30000));
  ASSERT_FALSE(g_deviceOpen);
  ASSERT_EQ(cameraRow()->text(2), "2") << "the loopback camera shares the host's address";
  window->cameraPanel()->deviceList()->setCurrentItem(cameraRow());
  EXPECT_TRUE(answerModal("actionOPen_device", "force_ip_question.png"));
  QTest::qWait(300);  // an open, were one made on the refusal, has begun by now
  (void)QTest::qWaitFor([] { return idle(); }, 10000);
  EXPECT_FALSE(g_deviceOpen);
  EXPECT_TRUE(idle());
}

// A headerless raw file asks its user for the layout; a cancelled question
// loads nothing.
TEST_F(Viewer, ARawFileAsksForItsLayout) {
  const QString path = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_viewer_test/headerless.raw";
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(64 * 32, '\x40'));
  file.close();
  const char* asked = nullptr;
  bool loaded = true;
  EXPECT_TRUE(answerModal([&] { loaded = window->acquisition()->loadImageFile(path.toLocal8Bit()); },
                          [&](QBaseDialog* dialog) {
                            asked = dialog->metaObject()->className();
                            dialog->reject();
                          }));
  EXPECT_STREQ(asked, "MolbRawFileWidget");
  EXPECT_FALSE(loaded);
}

// The central view's "FFT" entry shows the spectrum of the frame on display;
// the luminance meter is not offered without its calibration files.
TEST_F(Viewer, TheImageFftWindowOpensFromTheViewsMenu) {
  EXPECT_FALSE(window->action("actionLuminanceMeter")->isVisible());
  const QString path = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_viewer_test/bars.png";
  QDir().mkpath(QFileInfo(path).path());
  QImage bars(256, 128, QImage::Format_Grayscale8);
  for (int y = 0; y < bars.height(); ++y)
    for (int x = 0; x < bars.width(); ++x) bars.scanLine(y)[x] = (x / 16) % 2 ? 220 : 30;
  ASSERT_TRUE(bars.save(path));
  ASSERT_TRUE(window->acquisition()->loadImageFile(path.toLocal8Bit()));
  auto* central = qobject_cast<MolbMainWidget*>(window->centralView());
  ASSERT_NE(central, nullptr);
  auto* fft = dynamic_cast<IQtImageFftWidget*>(central->fftWindow());
  ASSERT_NE(fft, nullptr);
  QAction* entry = nullptr;
  for (QAction* a : central->contextMenu()->actions())
    if (a->text() == "FFT") entry = a;
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  EXPECT_TRUE(fft->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return fft->spectraShown >= 1; }, 5000));
  QTest::qWait(200);
  shoot("image_fft_window.png");
  fft->close();
}

// File -> Open Image of a picture whose name holds letters GB2312 lacks.
TEST_F(Viewer, OpenImageTakesNamesOutsideAscii) {
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_viewer_test/names";
  QDir().mkpath(dir);
  const QString name = QString::fromUtf8("图像 ø ñ.png");
  QImage picture(40, 30, QImage::Format_Grayscale8);
  picture.fill(77);
  ASSERT_TRUE(picture.save(dir + "/" + name));
  window->outputPane()->slot_item_clear();
  ASSERT_TRUE(chooseFile("actionOpen_Image", dir, name, QDialogButtonBox::Open));
  EXPECT_FALSE(outputTexts().join('\n').contains("Load Image Fail")) << outputTexts().join('\n').toStdString();
  EXPECT_EQ(window->titleText(), "Framescope - " + name);
  FrameLocker lock(FrameLocker::kRead);
  ASSERT_FALSE(isImageBufferEmpty(currentFrame));
  EXPECT_EQ(currentFrame->width, 40);
}

// On a still image the central view's "Blank Image" reaches the open
// Image Analytics window: its histogram moves to the blank value.
TEST_F(Viewer, TheViewsBlankImageReachesTheHistogram) {
  loadFilledImage("grey200.png", 64, 48, 200);
  if (HasFatalFailure()) return;
  window->action("actionImage_Analytics")->trigger();
  MolbHistogram* histogram = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* h = qobject_cast<MolbHistogram*>(w); h && h->isVisible()) histogram = h;
  ASSERT_NE(histogram, nullptr);
  const QString all = QString("Gray:%1").arg(64 * 48);
  ASSERT_TRUE(QTest::qWaitFor([&] { return histogram->plot()->binText(200).contains(all); }, 10000))
      << histogram->plot()->binText(200).toStdString();
  auto* central = qobject_cast<MolbMainWidget*>(window->centralView());
  ASSERT_NE(central, nullptr);
  QAction* blank = nullptr;
  for (QAction* a : central->contextMenu()->actions())
    if (a->text() == "Blank Image") blank = a;
  ASSERT_NE(blank, nullptr);
  blank->trigger();
  // The blank frame's samples are all 3.
  EXPECT_TRUE(QTest::qWaitFor([&] { return histogram->plot()->binText(3).contains(all); }, 10000))
      << histogram->plot()->binText(3).toStdString();
  window->action("actionImage_Analytics")->trigger();
  EXPECT_FALSE(histogram->isVisible());
}

// "Open Image" and "Save Image": the frame on screen is written where the
// save dialog says (a name typed and Save clicked), and the output pane says so.
TEST_F(Viewer, TheImageOnScreenIsSavedFromTheSaveCommand) {
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_viewer_test/save";
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  QImage ramp(96, 64, QImage::Format_Grayscale8);
  for (int y = 0; y < ramp.height(); ++y)
    for (int x = 0; x < ramp.width(); ++x) ramp.scanLine(y)[x] = static_cast<uchar>(x * 2 + y);
  ASSERT_TRUE(ramp.save(dir + "/ramp.png"));
  const char* asked = nullptr;
  EXPECT_TRUE(answerModal([] { window->action("actionSave_Image")->trigger(); },
                          [&](QBaseDialog* dialog) {
                            asked = dialog->metaObject()->className();
                            dialog->reject();
                          }));
  EXPECT_STREQ(asked, "ZunFileDialog");
  (void)QTest::qWaitFor([] { return !window->mainTimer()->isActive(); }, 10000);  // past the window's first tick, which shows its start picture
  ASSERT_TRUE(window->acquisition()->loadImageFile((dir + "/ramp.png").toLocal8Bit()));
  window->outputPane()->slot_item_clear();
  ASSERT_TRUE(answerModal([] { window->action("actionSave_Image")->trigger(); },
                          [&](QBaseDialog* dialog) {
                            auto* save = qobject_cast<ZunFileDialog*>(dialog);
                            ASSERT_NE(save, nullptr);
                            save->chooser()->setDirectory(dir);
                            save->chooser()->selectNameFilter("Png(*.png)");
                            save->slot_filterSelected("Png(*.png)");
                            auto* edit = save->chooser()->findChild<QLineEdit*>("fileNameEdit");
                            ASSERT_NE(edit, nullptr);
                            QTest::mouseClick(edit, Qt::LeftButton);
                            QTest::keyClicks(edit, "saved");
                            auto* buttons = save->chooser()->findChild<QDialogButtonBox*>("buttonBox");
                            ASSERT_NE(buttons, nullptr);
                            QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
                          }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return outputTexts().join('\n').contains("Image saved successfully"); }, 5000))
      << outputTexts().join('\n').toStdString();
  const QImage saved(dir + "/saved.png");
  ASSERT_FALSE(saved.isNull()) << QDir(dir).entryList().join(' ').toStdString();
  EXPECT_EQ(saved.convertToFormat(QImage::Format_Grayscale8), ramp);
  EXPECT_TRUE(window->action("actionSave_Image")->isEnabled());
}

// The tool windows open from their commands, and a checkable command's mark
// follows its window.
TEST_F(Viewer, ToolCommandsOpenTheirWindows) {
  struct Case {
    const char* action;
    const QMetaObject* window;
  };
  const auto shown = [](const QMetaObject* type) -> QWidget* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->metaObject() == type) return w;
    return nullptr;
  };
  window->outputPane()->slot_item_clear();
  for (const Case& c : {Case{"actionCommand", &OperationRegisterDlg::staticMetaObject},
                        Case{"actionSend_Tables", &ZunSendTablesDlg::staticMetaObject},
                        Case{"actionCheckSignal", &ZunSignalCheckDlg::staticMetaObject},
                        Case{"actionImage_Analytics", &MolbHistogram::staticMetaObject},
                        Case{"actionMeasure", &MolbMeasureLength::staticMetaObject},
                        Case{"actionROi_Analytics", &MolbRoiHistogram::staticMetaObject}}) {
    window->action(c.action)->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(c.window) != nullptr; }, 3000)) << c.action;
  }
  shoot("tool_windows.png");
  EXPECT_EQ(shown(&MolbMeasureLength::staticMetaObject), nullptr) << "one overlay tool at a time";
  EXPECT_FALSE(window->action("actionMeasure")->isChecked());
  EXPECT_FALSE(outputTexts().join('\n').contains("not built yet")) << outputTexts().join('\n').toStdString();
  window->action("actionCommand")->trigger();
  EXPECT_EQ(shown(&OperationRegisterDlg::staticMetaObject), nullptr) << "clearing the mark closes the window";
  window->action("actionCommand")->trigger();
  ASSERT_NE(shown(&OperationRegisterDlg::staticMetaObject), nullptr);
  shown(&OperationRegisterDlg::staticMetaObject)->close();
  EXPECT_FALSE(window->action("actionCommand")->isChecked()) << "closing the window clears the mark";
  shown(&ZunSendTablesDlg::staticMetaObject)->close();
  shown(&ZunSignalCheckDlg::staticMetaObject)->close();
  shown(&MolbRoiHistogram::staticMetaObject)->close();
  EXPECT_FALSE(window->action("actionROi_Analytics")->isChecked());
  shown(&MolbHistogram::staticMetaObject)->close();
  EXPECT_FALSE(window->action("actionImage_Analytics")->isChecked());
}

// The correction and view tools: each command opens its window, the
// bad-pixel tool is one of the exclusive overlay tools, a window closed by
// its user clears its mark, the line-profile docks sit in the Window menu and
// on the tool bar, and the device file browser needs an open camera.
TEST_F(Viewer, CorrectionToolsOpenFromTheirCommands) {
  const auto shown = [](const QMetaObject* type) -> QWidget* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->metaObject() == type) return w;
    return nullptr;
  };
  struct Case {
    const char* action;
    const QMetaObject* window;
  };
  const Case cases[] = {{"actionLut", &ZunLutDialog::staticMetaObject},
                        {"actionPixel_Capture", &ZunPixelCapture::staticMetaObject},
                        {"actionData_Grid", &MolbTableWidget::staticMetaObject},
                        {"actionLineDetection", &ZunLineDetectionWidget::staticMetaObject},
                        {"actionBad_Pixel", &ZunBadPixelDlg::staticMetaObject}};
  window->outputPane()->slot_item_clear();
  for (const Case& c : cases) {
    window->action(c.action)->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(c.window) != nullptr; }, 3000)) << c.action;
  }
  EXPECT_FALSE(outputTexts().join('\n').contains("not built yet")) << outputTexts().join('\n').toStdString();
  // Before any table was read the defect and flat-field tables hold no rows.
  for (const char* table : {"tableView_badPixel", "tableView_ffc"}) {
    auto* view = shown(&ZunLutDialog::staticMetaObject)->findChild<QAbstractItemView*>(table);
    ASSERT_NE(view, nullptr) << table;
    EXPECT_EQ(view->model()->rowCount(), 0) << table;
  }
  EXPECT_EQ(qobject_cast<MolbMainWidget*>(window->centralView())->view()->overlay(), 4);
  EXPECT_FALSE(window->action("actionMarker")->isChecked()) << "one overlay tool at a time";
  shoot("correction_tools.png");

  // Another overlay tool closes the bad-pixel window and clears its mark.
  window->action("actionROi_Analytics")->trigger();
  EXPECT_EQ(shown(&ZunBadPixelDlg::staticMetaObject), nullptr);
  EXPECT_FALSE(window->action("actionBad_Pixel")->isChecked());
  EXPECT_EQ(qobject_cast<MolbMainWidget*>(window->centralView())->view()->overlay(), 2);
  window->action("actionROi_Analytics")->trigger();
  // With the marker back, the open pixel capture follows it.
  window->action("actionMarker")->trigger();
  int x = -1, y = -1;
  ASSERT_TRUE(window->acquisition()->markerPosition(x, y));
  window->acquisition()->gotoPixel(x + 3, y + 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return pixelCaptureSettings.captureX == x + 3; }, 3000));
  EXPECT_EQ(pixelCaptureSettings.captureY, y + 2);
  for (const char* name : {"actionLut", "actionPixel_Capture", "actionData_Grid"}) {
    for (const Case& c : cases)
      if (qstrcmp(c.action, name) == 0) shown(c.window)->close();
    EXPECT_FALSE(window->action(name)->isChecked()) << name << ": closing the window clears the mark";
  }
  shown(&ZunLineDetectionWidget::staticMetaObject)->close();

  // The profile docks: their show/hide actions in the Window menu and on the
  // tool bar; showing one builds its profile.
  for (bool horizontal : {true, false}) {
    LineProfileDock* dock = window->acquisition()->profileDock(horizontal);
    ASSERT_NE(dock, nullptr);
    QAction* toggle = dock->toggleViewAction();
    EXPECT_TRUE(window->menu("menuDock_Widget")->actions().contains(toggle));
    EXPECT_TRUE(window->toolBar()->actions().contains(toggle));
    toggle->trigger();
    EXPECT_TRUE(dock->isVisible());
  }
  shoot("line_profiles.png");
  for (bool horizontal : {true, false}) {
    window->acquisition()->profileDock(horizontal)->toggleViewAction()->trigger();
    EXPECT_FALSE(window->acquisition()->profileDock(horizontal)->isVisible());
  }

  // A new source format reaches the pixel capture record and the bad-pixel ranges.
  emit window->acquisition()->signal_set_dataformat_imagechannel(12, 1);
  EXPECT_EQ(pixelCaptureSettings.bitDepth, 12);
  EXPECT_EQ(pixelCaptureSettings.channelCount, 1);
  auto* upper = window->badPixelDialog()->findChild<QSpinBox*>("spinBox_RMax");
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper->maximum(), 4095);

  // Without a camera the file browser says so.
  ASSERT_FALSE(g_deviceOpen);
  QString text;
  EXPECT_TRUE(answerModal([] { window->action("actionDirFile")->trigger(); },
                          [&](QBaseDialog* dialog) {
                            auto* box = qobject_cast<QBaseMessageBox*>(dialog);
                            if (box) text = box->textLabel()->text();
                            dialog->reject();
                          }));
  EXPECT_EQ(text, "The device did not open and exit!");
}

// With a camera open the file browser runs.
TEST_F(Viewer, TheFileBrowserRunsWithAnOpenCamera) {
  openCamera();
  if (HasFatalFailure()) return;
  const char* shown = nullptr;
  EXPECT_TRUE(answerModal([] { window->action("actionDirFile")->trigger(); },
                          [&](QBaseDialog* dialog) {
                            shown = dialog->metaObject()->className();
                            dialog->reject();
                          }));
  EXPECT_STREQ(shown, "ZunDirFileDlg");
}

// The view's "Goto Pixel" entry asks with the marker's pixel and puts the
// marker on the pixel typed.
TEST_F(Viewer, GotoPixelPutsTheMarkerOnTheTypedPixel) {
  auto* central = qobject_cast<MolbMainWidget*>(window->centralView());
  ASSERT_TRUE(QTest::qWaitFor([central] { return central->view()->cursorPixel().x() >= 0; }, 10000));
  QMenu* menu = central->contextMenu();
  ASSERT_GE(menu->actions().size(), 2);
  QAction* entry = menu->actions().at(1);
  EXPECT_EQ(entry->text(), "Goto Pixel");
  const QPoint before = central->view()->cursorPixel();
  QString shown;
  EXPECT_TRUE(answerModal([entry] { entry->trigger(); },
                          [&](QBaseDialog* dialog) {
                            EXPECT_STREQ(dialog->metaObject()->className(), "ZunPixelSetting");
                            auto edits = dialog->findChildren<QLineEdit*>();
                            ASSERT_EQ(edits.size(), 2);
                            shown = edits[0]->text() + "," + edits[1]->text();
                            edits[0]->setText("100");
                            edits[1]->setText("60");
                            dialog->accept();
                          }));
  EXPECT_EQ(shown, QString("%1,%2").arg(before.x()).arg(before.y()));
  EXPECT_TRUE(QTest::qWaitFor([central] { return central->view()->cursorPixel() == QPoint(100, 60); }, 3000))
      << central->view()->cursorPixel().x() << "," << central->view()->cursorPixel().y();
}

// The picture buttons of the board rows: the trigger legend shows the picture
// of the board's method and polarities, and the tap window offers the
// arrangements of the board's geometry and writes the one chosen.
TEST_F(Viewer, BoardRowPicturesOpenTheirWindows) {
  QtCameraProperty* panel = window->cameraPanel();
  openCameraLinkBoard();
  if (HasFatalFailure()) return;
  auto param = [](uint32_t id) { return currentFrameGrabber->findParamById(static_cast<int>(id)); };
  for (uint32_t id : {VRN_INTEGRATION_METHOD, VRN_INTEGRATION_POLARITY1, VRN_INTEGRATION_POLARITY2, VRN_TAP_NUMBER,
                      VRN_TAP_ARRANGEMENT, VRN_IMAGE_TYPE})
    ASSERT_NE(param(id), nullptr) << std::hex << id;

  QtZunProperty* method = panel->boardEditor("Integration Trigger Method");
  ASSERT_NE(method, nullptr);
  panel->slot_board_item_buttonClicked(method);
  ZunIntergrationStobeDlg* legend = panel->legendWindow();
  ASSERT_TRUE(QTest::qWaitFor([legend] { return legend->isVisible(); }, 3000));
  const QString expected = *legendPicture(0, param(VRN_INTEGRATION_METHOD)->value,
                                          param(VRN_INTEGRATION_POLARITY1)->value != 0,
                                          param(VRN_INTEGRATION_POLARITY2)->value != 0);
  const QImage picture = legend->pictureLabel()->pixmap(Qt::ReturnByValue).toImage();
  EXPECT_EQ(picture, QImage(expected).convertToFormat(picture.format())) << expected.toStdString();
  shoot("board_legend.png");
  legend->close();

  QtZunProperty* arrangement = panel->boardEditor("Tap Arrangement");
  ASSERT_NE(arrangement, nullptr);
  ASSERT_TRUE(currentFrameGrabber->setParamValue("Tap Number", 1));  // two taps: eight arrangements
  panel->slot_board_item_buttonClicked(arrangement);
  ZunTapArrangementDlg* taps = panel->tapWindow();
  ASSERT_TRUE(QTest::qWaitFor([taps] { return taps->isVisible(); }, 3000));
  const int before = param(VRN_TAP_ARRANGEMENT)->value;
  EXPECT_EQ(taps->arrangement(), before);
  shoot("board_tap_arrangement.png");
  // Choose another offered option: the board and the panel's row take it.
  QRadioButton* other = nullptr;
  for (int i = 1; i <= 8 && !other; ++i) {
    auto* option = taps->findChild<QRadioButton*>(QString("radioButton_%1").arg(i));
    if (!option->isHidden() && i - 1 != before) other = option;
  }
  ASSERT_NE(other, nullptr) << "two taps offer more than one arrangement";
  other->click();
  taps->findChild<QPushButton*>("pushButton_ok")->click();
  EXPECT_FALSE(taps->isVisible());
  EXPECT_EQ(param(VRN_TAP_ARRANGEMENT)->value, taps->arrangement());
  EXPECT_NE(taps->arrangement(), before);
  EXPECT_EQ(arrangement->value().toString(), arrangement->entries().value(taps->arrangement()));
  window->action("actionClose_device")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return idle() && !currentFrameGrabber->isOpen(); }, 10000));
}

// The tap window's choice made right after Tap Arrangement keys, while
// their writes may still be queued on the property thread: it is written
// after them, so the board, the model, the row and the window end with it.
TEST_F(Viewer, ATapChoiceMadeWhileArrangementWritesAreQueuedIsTheLastWrite) {
  QtCameraProperty* panel = window->cameraPanel();
  openCameraLinkBoard();
  if (HasFatalFailure()) return;
  PropertyThread* worker = panel->worker();
  auto settled = [worker] { return idle() && !worker->boardWritesPending() && !worker->isRunning(); };
  QTabBar* tabs = panel->tabs()->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  QtZunProperty* tapNumber = panel->boardEditor("Tap Number");
  QtZunProperty* arrangement = panel->boardEditor("Tap Arrangement");
  ASSERT_TRUE(tapNumber && arrangement);
  auto* numberCombo = dynamic_cast<QComboBox*>(tapNumber->widget());
  auto* combo = arrangement->widget()->findChild<QComboBox*>();
  auto* button = arrangement->widget()->findChild<QPushButton*>();
  ASSERT_TRUE(numberCombo && combo && button);
  const ZunBoardParam* param = currentFrameGrabber->findParamById(static_cast<int>(VRN_TAP_ARRANGEMENT));
  // Two taps (the second Tap Number entry) offer several arrangements.
  numberCombo->setFocus();
  for (int i = 0; i < numberCombo->count() && numberCombo->currentIndex() != 1; ++i) {
    QTest::keyClick(numberCombo, numberCombo->currentIndex() > 1 ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor(settled, 10000));
  }
  ASSERT_EQ(currentFrameGrabber->findParamById(static_cast<int>(VRN_TAP_NUMBER))->value, 1);
  ASSERT_GE(combo->count(), 3);
  ZunTapArrangementDlg* taps = panel->tapWindow();
  int failed = 0;
  for (int round = 0; round < 8; ++round) {
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([taps] { return taps->isVisible(); }, 10000));
    // Presses towards the farther end, then at once the window's option of
    // the value they started from, and Ok.
    const int from = combo->currentIndex(), below = combo->count() - 1 - from;
    const Qt::Key key = below >= from ? Qt::Key_Down : Qt::Key_Up;
    const int presses = std::min(2 + round % 3, std::max(below, from));
    combo->setFocus();
    for (int i = 0; i < presses; ++i) QTest::keyClick(combo, key);
    auto* option = taps->findChild<QRadioButton*>(QString("radioButton_%1").arg(from + 1));
    ASSERT_TRUE(option && !option->isHidden()) << from;
    QTest::mouseClick(option, Qt::LeftButton);
    QTest::mouseClick(taps->findChild<QPushButton*>("pushButton_ok"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(settled, 30000));
    QApplication::processEvents();
    int held = -1;
    ASSERT_EQ(BoardLibrary::GetInfo(currentFrameGrabber->handle(), VRN_TAP_ARRANGEMENT, &held), 1);
    if (param->value != from || held != param->rawValue() || combo->currentIndex() != from || taps->arrangement() != from) {
      ++failed;
      ADD_FAILURE() << "round " << round << ": the window chose " << from << " after keys to "
                    << from + (key == Qt::Key_Down ? presses : -presses) << "; the model holds " << param->value
                    << " (raw " << param->rawValue() << "), the board library " << held << ", the row "
                    << combo->currentIndex();
    }
    // The next round starts from another arrangement.
    combo->setFocus();
    QTest::keyClick(combo, key);
    ASSERT_TRUE(QTest::qWaitFor(settled, 10000));
  }
  EXPECT_EQ(failed, 0) << "of 8 rounds";
  shoot("board_tap_choice_after_keys.png");
}

// The program itself: splash, font, style sheet and palette, then the main
// window, which finds the fake camera of this process on the loopback.
TEST_F(Viewer, TheProgramStartsWithItsStyle) {
  window->hide();
  screen::Child program;
  const std::string exe = FRAMESCOPE_PROGRAM;
  // The program runs in a folder of its own: its crash report lands there.
  const QString dir = QString(qgetenv("VORN_DATA_DIR")) + "/program";
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  const QString here = QDir::currentPath();
  QDir::setCurrent(dir);
  screen::Spawn(program, {exe}, {"QT_QPA_PLATFORM=xcb"});
  QDir::setCurrent(here);
  ASSERT_GT(program.pid, 0);
  // The started program's window covers the screen once it is built.
  QImage shot;
  const QRgb grey = qRgb(0xDC, 0xDC, 0xDC);
  const bool styled = QTest::qWaitFor([&] {
    shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return (shot.pixel(1400, 40) & 0xFFFFFF) == (grey & 0xFFFFFF);
  }, 30000);
  QTest::qWait(1500);  // the first scan
  shoot("program_started.png");
  EXPECT_TRUE(styled) << "the style sheet's grey is on screen";
  int status = 0;
  EXPECT_EQ(waitpid(program.pid, &status, WNOHANG), 0) << "the program is still running";

  // A fatal signal leaves a stack trace named after the program and the time.
  kill(program.pid, SIGSEGV);
  QStringList dumps;
  EXPECT_TRUE(QTest::qWaitFor([&] {
    dumps = QDir(dir).entryList({"Framescope*.dmp"}, QDir::Files);
    return !dumps.isEmpty() && QFileInfo(dir + "/" + dumps.first()).size() > 0;
  }, 10000)) << "no stack trace written";
  ASSERT_EQ(dumps.size(), 1);
  EXPECT_TRUE(QRegularExpression("^Framescope\\d{4}-\\d\\d-\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.dmp$").match(dumps.first()).hasMatch())
      << dumps.first().toStdString();
  // The box comes from a fresh start of the program; the crashed one ends
  // with the signal's status once the box is gone.
  pid_t report = 0;
  const QByteArray expected = QByteArray(exe.c_str()) + '\0' + "--crash-report" + '\0' + "11" + '\0';
  EXPECT_TRUE(QTest::qWaitFor([&] {
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
      QFile cmdline("/proc/" + entry + "/cmdline");
      if (entry.toInt() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().startsWith(expected))
        report = entry.toInt();
    }
    return report > 0;
  }, 10000)) << "no report process";
  // The box is drawn over the crashed program's last picture.
  const QImage frozen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage() != frozen; }, 15000));
  shoot("crash_box.png");  // the program's "Software exception" box
  EXPECT_EQ(waitpid(program.pid, &status, WNOHANG), 0) << "the crashed program waits for its box";
  if (report > 0) kill(report, SIGTERM);
  const bool ended = QTest::qWaitFor([&] { return waitpid(program.pid, &status, WNOHANG) == program.pid; }, 10000);
  ASSERT_TRUE(ended);
  program.pid = 0;  // reaped
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGSEGV) << status;
  window->show();
}

// "Document" and "Show Log" open the installation's documentation folder and
// the board library's log folder; a folder that is not there is said in a box.
TEST_F(Viewer, TheHelpFoldersThatAreMissingAreSaid) {
  const QString logs = QString(qgetenv("VORN_DATA_DIR")) + "/Dededaz_O";
  const bool hadLogs = QDir(logs).exists();
  if (hadLogs) QDir(logs).rename(logs, logs + ".kept");
  for (const char* command : {"actionDocument", "actionShow_Log"}) {
    QString said;
    EXPECT_TRUE(answerModal([command] { window->action(command)->trigger(); },
                            [&](QBaseDialog* dialog) {
                              if (auto* box = qobject_cast<QBaseMessageBox*>(dialog)) said = box->textLabel()->text();
                              dialog->reject();
                            }))
        << command;
    EXPECT_EQ(said, "The path does not exist, make sure the software is installed correctly?") << command;
  }
  if (hadLogs) QDir(logs + ".kept").rename(logs + ".kept", logs);
}

// "Start Video X264" records the running stream into the chosen file (".h264"
// added) at no more than the user's rate, "Stop Video X264" ends it; outside
// the debug mode a recording that reaches the size limit goes on in the next
// file of its series.
TEST_F(Viewer, TheVideoCommandsRecordTheRunningStream) {
  openCamera();
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_viewer_test/video";
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  window->action("actionGrab_Continuous")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return g_grabbing && window->acquisition()->frameCount() >= 3; }, 15000));
  ASSERT_TRUE(QTest::qWaitFor([] { return window->acquisition()->streamFrameRate() > 2; }, 5000));
  const auto startVideo = [&](const QString& name) {
    return chooseFile("actionStart_Video_X264", dir, name, QDialogButtonBox::Save);
  };
  const int userRate = VideoFrameRate;
  VideoFrameRate = 2;
  window->outputPane()->slot_item_clear();
  ASSERT_TRUE(window->action("actionStart_Video_X264")->isEnabled());
  ASSERT_TRUE(startVideo("clip"));
  grabstudio::VideoRecorder& recorder = window->videoRecorder()->recorder();
  EXPECT_TRUE(recorder.running()) << outputTexts().join('\n').toStdString();
  EXPECT_DOUBLE_EQ(recorder.frameRate(), 2.0) << "the user's rate limits a faster stream";
  EXPECT_FALSE(window->action("actionStart_Video_X264")->isEnabled());
  EXPECT_TRUE(window->action("actionStop_Video_X264")->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.framesWritten() >= 2; }, 10000));
  window->action("actionStop_Video_X264")->trigger();
  EXPECT_FALSE(recorder.running());
  EXPECT_TRUE(QTest::qWaitFor([] { return outputTexts().join('\n').contains("Video saved successfully"); }, 5000))
      << outputTexts().join('\n').toStdString();
  QFile clip(dir + "/clip.h264");
  ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
  const QByteArray stream = clip.readAll();
  EXPECT_EQ(stream.left(4), QByteArray("\0\0\0\1", 4)) << "an H.264 elementary stream";
  EXPECT_TRUE(window->action("actionStart_Video_X264")->isEnabled());
  // The decoder reads every frame written, at the recording's rate and size.
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames,width,height,r_frame_rate,has_b_frames", "-of", "default=nw=1",
                          clip.fileName()});
  ASSERT_TRUE(probe.waitForFinished(60000));
  const QString probed = QString::fromUtf8(probe.readAllStandardOutput());
  const int width = window->acquisition()->frameWidth();
  for (const QString& line : {QString("nb_read_frames=%1").arg(recorder.framesWritten()), QString("width=%1").arg(width),
                              QString("height=%1").arg(window->acquisition()->frameHeight()),
                              QString("r_frame_rate=2/1"), QString("has_b_frames=0")})
    EXPECT_TRUE(probed.split('\n').contains(line)) << line.toStdString() << " in\n" << probed.toStdString();
  // The encoder's own record of its settings: average bit rate B kbit/s with
  // B = trunc(trunc(width x 4000 x rate / 30) / 1000), a VBV maximum of 2B
  // and a VBV buffer of B.
  const int b = static_cast<int>(std::trunc(std::trunc(width * 4000 * 2.0 / 30.0) / 1000));
  for (const QString& option : {QString(" rc=abr "), QString(" bitrate=%1 ").arg(b), QString(" vbv_maxrate=%1 ").arg(2 * b),
                                QString(" vbv_bufsize=%1 ").arg(b), QString(" bframes=0 ")})
    EXPECT_TRUE(stream.contains(option.toLatin1())) << option.toStdString();

  // Stopped before any frame was written (the recorder takes none): said
  // so, and that it ends there.
  window->outputPane()->slot_item_clear();
  recorder.paused = true;
  ASSERT_TRUE(startVideo("empty"));
  window->action("actionStop_Video_X264")->trigger();
  recorder.paused = false;
  EXPECT_TRUE(QTest::qWaitFor([] { return outputTexts().join('\n').contains("Failed to write data, Exit saving"); }, 5000))
      << outputTexts().join('\n').toStdString();
  EXPECT_FALSE(outputTexts().join('\n').contains("next time")) << "nothing starts again";
  EXPECT_FALSE(recorder.running());

  // Every frame ends its file: the recording moves on to series_1, series_2 ...
  const uint64_t limit = recorder.fileSizeLimit;
  recorder.fileSizeLimit = 1;
  ASSERT_TRUE(startVideo("series.H264"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir + "/series_2.H264") || QFile::exists(dir + "/series_2.h264"); },
                              15000))
      << QDir(dir).entryList().join(' ').toStdString() << "\n" << outputTexts().join('\n').toStdString();
  EXPECT_TRUE(QFile::exists(dir + "/series.H264")) << "a name with the suffix in any case keeps it";
  EXPECT_TRUE(outputTexts().join('\n').contains("Save video file is too large, Let's save it next time"));
  window->action("actionGrab_Stop")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return !g_grabbing; }, 10000));
  EXPECT_FALSE(recorder.running()) << "a recording never outlives its acquisition";
  recorder.fileSizeLimit = limit;
  VideoFrameRate = userRate;
}

// One memory-pressure event during a recording: the recorder reports it at
// once and again as the recording ends, and the viewer goes on once, in the
// series' next file at half the rate.
TEST_F(Viewer, AMemoryPressureEventRestartsTheRecordingOnce) {
  // The machine's memory is short for exactly one query once `pressed` is set.
  struct OncePressed : grabstudio::SystemProbe {
    std::optional<grabstudio::MemoryStatus> Memory() const override {
      return grabstudio::MemoryStatus{pressed.exchange(false) ? 95u : 10u, uint64_t{1} << 34};
    }
    mutable std::atomic<bool> pressed{false};
  } machine;
  openCamera();
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_viewer_test/video_pressure";
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  startGrab();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(QTest::qWaitFor([] { return window->acquisition()->streamFrameRate() > 4; }, 5000));
  const int userRate = VideoFrameRate;
  VideoFrameRate = 4;
  grabstudio::VideoRecorder& recorder = window->videoRecorder()->recorder();
  recorder.probe = &machine;
  ASSERT_TRUE(chooseFile("actionStart_Video_X264", dir, "pressed", QDialogButtonBox::Save));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.framesWritten() >= 1; }, 10000));
  window->outputPane()->slot_item_clear();
  machine.pressed = true;
  const QString notice = "Out of memory, waiting for the image to save ...";
  ASSERT_TRUE(QTest::qWaitFor([&] { return outputTexts().filter(notice).size() == 2; }, 10000))
      << outputTexts().join('\n').toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.running() && recorder.framesWritten() >= 2; }, 15000))
      << "the recording goes on";
  EXPECT_DOUBLE_EQ(recorder.frameRate(), 2.0) << "half the rate";
  EXPECT_EQ(outputTexts().filter(notice).size(), 2);
  EXPECT_EQ(QDir(dir).entryList({"pressed*"}, QDir::Files).join(' ').toStdString(), "pressed.h264 pressed_1.h264")
      << "one restart for one event";
  window->action("actionStop_Video_X264")->trigger();
  EXPECT_TRUE(QTest::qWaitFor([] { return outputTexts().join('\n').contains("Video saved successfully"); }, 5000))
      << outputTexts().join('\n').toStdString();
  QFile goneOn(dir + "/pressed_1.h264");
  ASSERT_TRUE(goneOn.open(QIODevice::ReadOnly));
  EXPECT_EQ(goneOn.read(4), QByteArray("\0\0\0\1", 4)) << "the second file holds the frames after the event";
  recorder.probe = nullptr;
  VideoFrameRate = userRate;
  stopGrab();
}

// A board whose lines are wider than the encoder takes (16384 pixels at
// most): "Start Video X264" says it could not create the file, and leaves no
// empty file where the user chose to record; Stop stays off.
TEST_F(Viewer, ARecordingTheEncoderRefusesLeavesNoFile) {
  openCameraLinkBoard();
  if (HasFatalFailure()) return;
  QtCameraProperty* panel = window->cameraPanel();
  for (const auto& [name, value] : {std::pair{"Image Width", 16400}, std::pair{"Image Height", 4}}) {
    auto* spin = dynamic_cast<QSpinBox*>(panel->boardEditor(name)->widget());
    ASSERT_NE(spin, nullptr) << name;
    spin->setValue(value);
    emit spin->editingFinished();
    ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, 10000)) << name;
  }
  startGrab();
  if (HasFatalFailure()) return;
  ASSERT_EQ(window->acquisition()->frameWidth(), 16400);
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_viewer_test/video_refused";
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  window->outputPane()->slot_item_clear();
  ASSERT_TRUE(chooseFile("actionStart_Video_X264", dir, "wide", QDialogButtonBox::Save));
  EXPECT_TRUE(outputTexts().contains("Failed to create video file")) << outputTexts().join('\n').toStdString();
  EXPECT_FALSE(window->videoRecorder()->recorder().running());
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).join(' ').toStdString(), "") << "no file of a recording that never began";
  EXPECT_TRUE(window->action("actionStart_Video_X264")->isEnabled());
  EXPECT_FALSE(window->action("actionStop_Video_X264")->isEnabled());
  stopGrab();
}

// A multi-frame bad-pixel run started while a sequence save runs takes none
// of the save's frames: the save writes every file of its count and says so.
TEST_F(Viewer, ABadPixelRunLeavesARunningSequenceSaveItsFrames) {
  openCamera();
  if (HasFatalFailure()) return;
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_viewer_test/sequence_bad_pixel";
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  startGrab();
  if (HasFatalFailure()) return;
  window->outputPane()->slot_item_clear();
  constexpr int kCount = 60;
  ASSERT_TRUE(answerModal([] { window->action("actionSave_Image_Sequence")->trigger(); },
                          [&](QBaseDialog* dialog) {
                            dialog->findChild<QLineEdit*>("lineEditPath")->setText(dir);
                            dialog->findChild<QLineEdit*>("lineEditPrefix")->setText("seq");
                            number(dialog, "spinBoxCount", kCount);
                            dialog->findChild<QComboBox*>("comboBoxSuffix")->setCurrentIndex(4);  // Raw
                            QTest::mouseClick(dialog->findChild<QPushButton*>("pushButtonOk"), Qt::LeftButton);
                          }));
  QAction* saveSequence = window->action("actionSave_Image_Sequence");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !saveSequence->isEnabled(); }, 5000)) << "the save runs";

  window->action("actionBad_Pixel")->trigger();
  ZunBadPixelDlg* tool = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<ZunBadPixelDlg*>(w); d && d->isVisible()) tool = d;
  ASSERT_NE(tool, nullptr);
  tool->findChild<QSpinBox*>("spinBox_frames")->setValue(5);
  QTest::mouseClick(tool->findChild<QPushButton*>("pushButton_calc"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tool->isEnabled(); }, 15000)) << "the run ends";
  EXPECT_FALSE(saveSequence->isEnabled()) << "the save still ran when the run ended";
  tool->close();

  EXPECT_TRUE(QTest::qWaitFor([] { return outputTexts().join('\n').contains("Image saved successfully"); }, 30000))
      << outputTexts().join('\n').toStdString();
  EXPECT_TRUE(saveSequence->isEnabled());
  EXPECT_EQ(QDir(dir).entryList({"seq-*.raw"}, QDir::Files).size(), kCount);
  stopGrab();
}

// "Open Camera File" while a camera file still loads is refused: the busy
// label of the running load stays until that load ends, and only its file
// reaches the camera.
TEST_F(Viewer, ARefusedSecondCameraFileKeepsTheRunningOnesBusyLabel) {
  openCamera();
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_viewer_test/ccf";
  QDir().mkpath(dir);
  const auto writeFile = [&](const char* name, const QByteArray& text) {
    QFile file(dir + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  // Each line is a write to the camera: long enough to outlast a second command.
  QByteArray lines;
  for (int i = 0; i < 100000; ++i) lines += i % 2 ? "GainRaw=1\n" : "GainRaw=2\n";
  writeFile("long.ccf", lines + "GainRaw=3\n");
  writeFile("short.ccf", "GainRaw=5\n");
  ZunCcfOperation* worker = window->cameraFileWorker();
  QElapsedTimer loading;
  loading.start();
  ASSERT_TRUE(chooseFile("actionOpenCameraFile", dir, "long.ccf", QDialogButtonBox::Open));
  ASSERT_TRUE(worker->isRunning());
  ASSERT_TRUE(chooseFile("actionOpenCameraFile", dir, "short.ccf", QDialogButtonBox::Open));
  ASSERT_TRUE(worker->isRunning()) << "the first load ended before the second command, after "
                                   << loading.elapsed() << " ms";
  EXPECT_TRUE(window->loadingLabel()->isVisible());
  shoot("ccf_loading.png");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !worker->isRunning(); }, 120000));
  EXPECT_TRUE(QTest::qWaitFor([] { return window->loadingLabel()->isHidden(); }, 5000));
  EXPECT_EQ(cameraInt("GainRaw"), 3) << "the refused file was not loaded";
}

// The "Thumbnail" dock shows while the board sends thumbnails: a factor of 3
// on a 4096 x 3000 frame prepares a 1365 x 1000 picture; 0 hides the dock
// and its entry in the Window menu.
TEST_F(Viewer, TheThumbnailDockFollowsTheBoardsFactor) {
  loadFilledImage("large.png", 4096, 3000, 90);
  if (HasFatalFailure()) return;
  QDockWidget* dock = window->dock(2);
  auto* thumbnail = qobject_cast<QCustomPictureWidget*>(dock->widget());
  ASSERT_NE(thumbnail, nullptr) << "the dock holds the pipeline's thumbnail view";
  emit window->acquisition()->signal_create_thumbnailImage(3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dock->isVisible(); }, 3000));
  EXPECT_TRUE(dock->toggleViewAction()->isVisible());
  {
    QReadLocker lock(thumbnail->imageLock());
    ASSERT_NE(thumbnail->image(), nullptr);
    EXPECT_EQ(thumbnail->image()->width, 1365);
    EXPECT_EQ(thumbnail->image()->height, 1000);
  }
  shoot("thumbnail_dock.png");
  emit window->acquisition()->signal_create_thumbnailImage(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dock->isVisible(); }, 3000));
  EXPECT_FALSE(dock->toggleViewAction()->isVisible());
}

}  // namespace

int main(int argc, char** argv) { return runViewerTests(argc, argv); }

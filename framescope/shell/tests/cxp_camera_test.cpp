// The whole viewer under Xvfb over the default simulation's CoaXPress board:
// its camera opened from the device list by a double click shows and edits
// the features it describes in its memory, saves them into a camera file,
// and the board's insufficient-link notice comes once per opening and per
// language switch; the feature table follows a loaded board configuration file.
#include "cxp_viewer.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolBar>

#include <set>

#include "BoardLibrary.h"
#include "LanguageTables.h"
#include "PropertyThread.h"

TEST_F(CxpCamera, ItsFeaturesAreShownEditedAndSavedAndTheLinkNoticeComesOncePerOpening) {
  openMasterA();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(notices_, 1) << "the insufficient-link notice, once on open";
  QtCameraProperty* panel = window->cameraPanel();

  // The Camera tab lists the camera's categories and features.
  clickTab(1);
  ASSERT_EQ(panel->tabs()->currentIndex(), 1);
  QStringList types;
  for (int i = 0; i < panel->featureTypeCombo()->count(); ++i) types << panel->featureTypeCombo()->itemText(i);
  for (const char* category : {"All Feature", "ImageFormatControl", "AcquisitionControl", "AnalogControl"})
    EXPECT_TRUE(types.contains(QLatin1String(category))) << category << " in " << types.join(", ").toStdString();
  QtZunProperty* width = panel->cameraEditor("Width");
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->value().toLongLong(), currentFrameGrabber->findParamById(VRN_IMAGE_WIDTH)->value)
      << "the camera's width is its link's";

  // The user types an exposure time: the camera holds it.
  QtZunProperty* exposure = panel->cameraEditor("ExposureTime");
  ASSERT_NE(exposure, nullptr);
  const qint64 target = exposure->value().toLongLong() == 2500 ? 3500 : 2500;
  typeInto(panel->cameraTree(), exposure, QString::number(target));
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && cameraInt("ExposureTime") == target; }, 10000))
      << cameraInt("ExposureTime");
  EXPECT_EQ(exposure->value().toLongLong(), target);
  shoot("cxp_camera_features.png");

  // File -> Save Camera File writes the camera's settings.
  const QString dir = QString(qgetenv("VORN_DATA_DIR")) + "/ccf";
  QDir().mkpath(dir);
  ASSERT_TRUE(chooseFile("actionSaveCameraFile", dir, "master_a", QDialogButtonBox::Save));
  QFile saved(dir + "/master_a.ccf");
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && saved.exists() && saved.size() > 0; }, 10000));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromLatin1(saved.readAll()).split('\n', Qt::SkipEmptyParts);
  EXPECT_TRUE(lines.contains(QStringLiteral("ExposureTime=%1").arg(target))) << lines.join(" | ").toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("TestPattern=Off"))) << lines.join(" | ").toStdString();
  EXPECT_FALSE(lines.join(' ').contains("Width=")) << "the link's geometry is not the camera's setting";

  // Close: no notice, the trees are empty.
  window->action("actionClose_device")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return idle() && !g_deviceOpen && !currentFrameGrabber->isOpen(); }, 10000));
  QTest::qWait(300);  // a notice on close would have come by now
  EXPECT_EQ(notices_, 1) << "no notice on close";
  EXPECT_EQ(panel->cameraTree()->topLevelItemCount(), 0);
  EXPECT_EQ(panel->boardTree()->topLevelItemCount(), 0);
  EXPECT_FALSE(window->statusLabel("pcie")->isVisible());

  // The notice comes again at the next opening, once, and at each language switch.
  openMasterA();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(notices_, 2) << "once more at the second opening";
  for (const char* language : {"actionChinese", "actionEnglish"}) {
    const int before = notices_;
    window->action(language)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices_ == before + 1; }, 5000)) << language;
    QTest::qWait(300);  // a second notice would come now
    EXPECT_EQ(notices_, before + 1) << language;
  }
}

// The Board tab shows the board's serial number in its form: "FG", then the
// year, month and number of serial word 0 (the board has no second word);
// the status bar shows the link's speed whole.
TEST_F(CxpCamera, TheBoardTabShowsTheSerialNumberAndTheStatusBarTheLink) {
  openMasterA();
  ASSERT_FALSE(HasFatalFailure());
  clickTab(0);
  QtZunProperty* serial = window->cameraPanel()->boardEditor("Serial Number");
  ASSERT_NE(serial, nullptr);
  auto* edit = dynamic_cast<QLineEdit*>(serial->widget());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "FG24110042");

  // The status bar's link pane shows its whole text, within the window.
  QLabel* link = window->statusLabel("link");
  ASSERT_TRUE(QTest::qWaitFor([&] { return link->isVisible() && link->text().startsWith("Conncet:"); }, 5000))
      << link->text().toStdString();
  QApplication::processEvents();
  const int right = link->mapTo(link->window(), QPoint(link->width(), 0)).x();
  EXPECT_GE(link->contentsRect().width(), link->fontMetrics().horizontalAdvance(link->text()))
      << link->text().toStdString() << " in " << link->width() << " px";
  EXPECT_LE(right, link->window()->width());
  shoot("cxp_status_bar.png");
}

TEST_F(CxpCamera, TheFeatureTableFollowsALoadedBoardConfigurationFile) {
  openMasterA();
  ASSERT_FALSE(HasFatalFailure());
  QtCameraProperty* panel = window->cameraPanel();
  clickTab(0);
  QZunTreePropertyBrowser* tree = panel->boardTree();
  QtZunProperty* height = panel->boardEditor("Image Height");
  ASSERT_NE(height, nullptr);
  const int saved = height->value().toInt();
  const QString dir = QString(qgetenv("VORN_DATA_DIR")) + "/trcf";
  QDir().mkpath(dir);
  ASSERT_TRUE(window->saveBoardConfiguration(dir + "/saved"));

  // The user types another height; the table shows what was typed.
  const int typed = saved == 1000 ? 1024 : 1000;
  typeInto(tree, height, QString::number(typed));
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && currentFrameGrabber->findParamByName("Image Height")->value == typed; },
                              10000));
  (void)QTest::qWaitFor([&] { return tableValue() == QString::number(typed); }, 10000);
  ASSERT_EQ(window->featureTable()->item(0, 1)->text(), "Image Height");
  EXPECT_EQ(tableValue().toStdString(), std::to_string(typed));

  // File -> Open Configuration File: the tree and the table show the file's height.
  ASSERT_TRUE(chooseFile("actionOpenTrcf", dir, "saved.trcf", QDialogButtonBox::Open));
  ASSERT_TRUE(QTest::qWaitFor([&] { return height->value().toInt() == saved; }, 10000)) << height->value().toInt();
  EXPECT_EQ(tableValue().toStdString(), std::to_string(saved)) << "the table still shows the typed value";
  shoot("cxp_board_file_loaded.png");
}

// Widths typed off the board's steps (16 to 65535 in steps of 8) are sent
// snapped down to a step: the board, its row and the Feature Property dock
// show the snapped width, also when it is the width the board holds already.
TEST_F(CxpCamera, AWidthTypedOffTheBoardsStepsIsShownAsTheBoardTakesIt) {
  openMasterA();
  ASSERT_FALSE(HasFatalFailure());
  QtCameraProperty* panel = window->cameraPanel();
  clickTab(0);
  QtZunProperty* width = panel->boardEditor("Image Width");
  ASSERT_NE(width, nullptr);
  auto* spin = dynamic_cast<QSpinBox*>(width->widget());
  ASSERT_NE(spin, nullptr);
  const int start = currentFrameGrabber->findParamByName("Image Width")->value;
  ASSERT_EQ((start - 16) % 8, 0) << start;
  const struct {
    int typed, taken;
  } kCases[] = {
      {start + 9, start + 8},   // another step
      {start + 15, start + 8},  // the step the board holds
      {start, start},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    typeInto(panel->boardTree(), width, QString::number(c.typed));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return idle() && !panel->worker()->boardWritesPending(); }, 10000));
    QTest::qWait(100);  // the write's answer
    EXPECT_EQ(currentFrameGrabber->findParamByName("Image Width")->value, c.taken);
    EXPECT_EQ(width->value().toInt(), c.taken);
    EXPECT_EQ(spin->text().toStdString(), std::to_string(c.taken));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tableValue() == QString::number(c.taken); }, 5000))
        << tableValue().toStdString();
  }
}

// A frame of packed 12-bit samples from the board: File -> Save Image as
// ".zqi" and File -> Open Image show the same picture again.
TEST_F(CxpCamera, APackedFrameSavedAsZqiOpensAgain) {
  openMasterA();
  ASSERT_FALSE(HasFatalFailure());
  chooseBoardFormat(2, true);  // "12-bit", packed
  ASSERT_FALSE(HasFatalFailure());
  startGrab();
  ASSERT_FALSE(HasFatalFailure());
  stopGrab();
  ASSERT_FALSE(HasFatalFailure());
  auto shown = [] {
    FrameLocker lock(FrameLocker::kRead);
    return std::vector<uint8_t>(currentFrame->data, currentFrame->data + currentFrame->byteSize);
  };
  const std::vector<uint8_t> grabbed = shown();
  {
    FrameLocker lock(FrameLocker::kRead);
    ASSERT_EQ(currentFrame->depth, 16);
  }
  ASSERT_GT(std::set<uint8_t>(grabbed.begin(), grabbed.end()).size(), 8u) << "the board's pattern";

  const QString dir = QString(qgetenv("VORN_DATA_DIR")) + "/zqi";
  QDir().mkpath(dir);
  window->outputPane()->slot_item_clear();
  // What the accepted save dialog hands on.
  ASSERT_TRUE(window->acquisition()->saveCurrentImage(dir + "/packed.zqi", false, -1, 0));
  ASSERT_TRUE(QTest::qWaitFor([] { return outputTexts().join('\n').contains("Image saved successfully"); }, 10000))
      << outputTexts().join(" | ").toStdString();
  int64_t pixels = 0;
  {
    FrameLocker lock(FrameLocker::kRead);
    pixels = int64_t{currentFrame->width} * currentFrame->height;
  }
  EXPECT_EQ(QFileInfo(dir + "/packed.zqi").size(), 44 + pixels * 12 / 8) << "the header and the packed samples as they came";
  ASSERT_TRUE(chooseFile("actionOpen_Image", dir, "packed.zqi", QDialogButtonBox::Open));
  EXPECT_FALSE(outputTexts().join('\n').contains("Load Image Fail")) << outputTexts().join(" | ").toStdString();
  EXPECT_TRUE(shown() == grabbed) << "the opened file shows the grabbed frame";
}

// A camera with no settings of its own (the 10-GigE Vision board's): Save
// Camera File writes no file and says why.
TEST_F(CxpCamera, ACameraWithoutSettingsSavesNoCameraFile) {
  QTreeWidgetItem* kwbCamera = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QTreeWidget* list = window->cameraPanel()->deviceList();
        for (int t = 0; t < list->topLevelItemCount(); ++t)
          if (list->topLevelItem(t)->text(0).startsWith(QLatin1String("GigEVision - Board #")) &&
              list->topLevelItem(t)->childCount() > 0)
            kwbCamera = list->topLevelItem(t)->child(0);
        return kwbCamera && idle();
      },
      30000));
  doubleClick(kwbCamera);
  ASSERT_TRUE(QTest::qWaitFor([] { return g_deviceOpen && idle(); }, 30000)) << outputTexts().join(" | ").toStdString();
  const QString dir = QString(qgetenv("VORN_DATA_DIR")) + "/ccf";
  QDir().mkpath(dir);
  window->outputPane()->slot_item_clear();
  ASSERT_TRUE(chooseFile("actionSaveCameraFile", dir, "board_camera", QDialogButtonBox::Save));
  ASSERT_TRUE(QTest::qWaitFor([] { return idle() && !outputTexts().isEmpty(); }, 10000));
  EXPECT_TRUE(outputTexts().first().startsWith("Save ccf failure , error code :")) << outputTexts().join(" | ").toStdString();
  EXPECT_FALSE(QFile::exists(dir + "/board_camera.ccf"));
}

int main(int argc, char** argv) { return runViewerTests(argc, argv); }

// A feature type chosen in the Camera tab, the language switched to Chinese
// in the Frame Grabber tab: back in the Camera tab the choice stands, in
// Chinese, and the tree shows that one category, relabelled.
TEST_F(CxpCamera, AFeatureTypeChoiceFollowsItsTabAcrossALanguageSwitch) {
  openMasterA();
  ASSERT_FALSE(HasFatalFailure());
  QtCameraProperty* panel = window->cameraPanel();
  QComboBox* types = panel->featureTypeCombo();
  clickTab(1);
  types->setFocus();
  for (int i = 0; i < 2; ++i) QTest::keyClick(types, Qt::Key_Down);
  ASSERT_EQ(types->currentIndex(), 2);
  const QString english = types->currentText();
  const QString chinese = QString::fromUtf8("图像类别");
  deviceNameTable.insert(english.toUpper(), chinese);  // as the camera library's Device.ini gives it
  auto shownCategories = [panel] {
    QStringList shown;
    for (int i = 0; i < panel->cameraTree()->topLevelItemCount(); ++i)
      if (!panel->cameraTree()->topLevelItem(i)->isHidden()) shown << panel->cameraTree()->topLevelItem(i)->text(0);
    return shown;
  };
  EXPECT_EQ(shownCategories(), QStringList{english});

  clickTab(0);
  window->action("actionChinese")->trigger();
  QApplication::processEvents();
  clickTab(1);
  EXPECT_EQ(types->currentIndex(), 2);
  EXPECT_EQ(types->currentText(), chinese);
  EXPECT_EQ(shownCategories(), QStringList{chinese});
  shoot("cxp_feature_type_chinese.png", panel);

  window->action("actionEnglish")->trigger();
  deviceNameTable.remove(english.toUpper());
}

// The Data Format row described by a click, then stepped to "16-bit" by the
// arrow keys: the board holds 16 and the Feature Property dock reads it, not
// the value the row had when it was clicked.
TEST_F(CxpCamera, ADataFormatSteppedByArrowKeysIsShownInTheFeatureTable) {
  openMasterA();
  ASSERT_FALSE(HasFatalFailure());
  QComboBox* combo = clickDataFormatRow();
  ASSERT_NE(combo, nullptr);
  const QString before = tableValue();
  EXPECT_EQ(before.toStdString(), std::to_string(currentFrameGrabber->findParamById(VRN_DATA_FORMAT)->rawValue()));

  // Each step: the format, reached from the combo's list opened by a click
  // (arrow keys, Return) or by the arrow keys on the closed combo, one
  // press per finished write; the last two while a grab runs.
  struct Step {
    const char* text;
    int raw;
    bool fromList, grabbing;
  };
  for (const Step& step : {Step{"12-bit", 12, true, false}, Step{"16-bit", 16, false, false},
                           Step{"10-bit", 10, true, true}, Step{"16-bit", 16, false, true}}) {
    SCOPED_TRACE(std::string(step.text) + (step.grabbing ? " grabbing" : ""));
    if (step.grabbing && !g_grabbing) {
      QTest::mouseClick(window->toolBar()->widgetForAction(window->action("actionGrab_Continuous")), Qt::LeftButton);
      ASSERT_TRUE(QTest::qWaitFor([] { return g_grabbing && window->acquisition()->frameCount() >= 2; }, 30000));
    }
    const int target = combo->findText(step.text);
    ASSERT_GE(target, 0);
    if (step.fromList) {
      QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
      ASSERT_TRUE(QTest::qWaitFor([combo] { return combo->view()->isVisible(); }, 30000));
      const Qt::Key key = target > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up;
      for (int i = std::abs(target - combo->currentIndex()); i > 0; --i) QTest::keyClick(combo->view(), key);
      QTest::keyClick(combo->view(), Qt::Key_Return);
    } else {
      for (int i = combo->currentIndex(); i < target; ++i) {
        QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, 30000));
      }
    }
    ASSERT_EQ(combo->currentText(), step.text);
    const ZunBoardParam* p = currentFrameGrabber->findParamById(VRN_DATA_FORMAT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && p->rawValue() == step.raw; }, 30000)) << p->rawValue();
    int held = -1;
    ASSERT_EQ(BoardLibrary::GetInfo(currentFrameGrabber->handle(), VRN_DATA_FORMAT, &held), 1);
    EXPECT_EQ(held, step.raw) << "the board library's value";
    ASSERT_TRUE(QTest::qWaitFor([&] { return tableValue() == QString::number(step.raw); }, 30000))
        << tableValue().toStdString();
    EXPECT_EQ(window->featureTable()->item(0, 1)->text(), "Data Format");
    EXPECT_EQ(combo->currentText(), step.text) << "the tree after the write";
  }
  shoot("cxp_data_format_16.png");
  QTest::mouseClick(window->toolBar()->widgetForAction(window->action("actionGrab_Stop")), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([] { return !g_grabbing; }, 30000));
}

// The arrow keys pressed on the closed Data Format combo faster than each
// write to the board ends, in bursts down and up the list: once the writes
// are done, the tree's row, the Feature Property dock, the board model and
// the board library all hold the format of the last key.
TEST_F(CxpCamera, DataFormatKeysFasterThanTheWritesEndLeaveTheLastFormat) {
  openMasterA();
  ASSERT_FALSE(HasFatalFailure());
  QComboBox* combo = clickDataFormatRow();
  ASSERT_NE(combo, nullptr);
  combo->setFocus();
  PropertyThread* worker = window->cameraPanel()->worker();
  const ZunBoardParam* p = currentFrameGrabber->findParamById(VRN_DATA_FORMAT);
  const int bits[] = {8, 10, 12, 14, 16};  // the entries' sample widths, in list order
  ASSERT_EQ(combo->count(), 5);
  int failed = 0;
  const int rounds = 40;
  for (int round = 0; round < rounds; ++round) {
    // 2 to 4 presses towards the farther end, a few milliseconds apart.
    const int from = combo->currentIndex(), below = combo->count() - 1 - from;
    const Qt::Key key = below >= from ? Qt::Key_Down : Qt::Key_Up;
    const int presses = std::min(2 + round % 3, std::max(below, from));
    const int last = from + (key == Qt::Key_Down ? presses : -presses);
    for (int i = 0; i < presses; ++i) {
      QTest::keyClick(combo, key);
      QTest::qWait(1 + round % 4);
    }
    // Every write applied and its task ended (its answers sent), then delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !worker->boardWritesPending() && !worker->isRunning(); }, 30000));
    QApplication::processEvents();
    int held = -1;
    ASSERT_EQ(BoardLibrary::GetInfo(currentFrameGrabber->handle(), VRN_DATA_FORMAT, &held), 1);
    const QString want = QString::number(bits[last]);
    if (combo->currentIndex() != last || tableValue() != want || p->rawValue() != bits[last] || held != bits[last]) {
      ++failed;
      ADD_FAILURE() << "round " << round << ": the last key chose " << bits[last] << "; the tree shows "
                    << combo->currentText().toStdString() << ", the dock " << tableValue().toStdString() << ", the model "
                    << p->rawValue() << ", the board library " << held;
    }
  }
  EXPECT_EQ(failed, 0) << "of " << rounds << " rounds";
  shoot("cxp_data_format_fast_keys.png");
}

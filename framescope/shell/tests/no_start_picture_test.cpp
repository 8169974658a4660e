// The viewer started where its background picture cannot be written (its
// temporary folder takes no files), so no frame is shown until the user
// opens one; driven by clicks and keys on a 1600 x 1000 screen in debug mode:
// the notice of the first tick, the advanced analytics window shown before
// any frame, the line-profile docks drawn from a still picture when shown,
// the About box and a close during a scan. Screenshots go to
// screenshots/framescope/start/.
// The fixture first: it brings Aravis' headers, which Qt's "signals" keyword would break.
#include "viewer_fixture.h"

#include <QComboBox>
#include <QToolBar>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <imagekit/zqi.h>

#include "BoardLibrary.h"
#include "GrabcoreParams.h"
#include "LineProfileDocks.h"
#include "MolbAdvancedHistogram.h"
#include "MolbGLWidget.h"
#include "MolbHistogram.h"
#include "MolbMainWidget.h"
#include "QBaseFrame.h"
#include "QBaseTitleBar.h"
#include "PropertyThread.h"
#include "QtZunProperty.h"
#include "ZunFrameGrabber.h"

void setViewerDebugValue(const char* value);

namespace {

constexpr int kWait = 30000;  // generous: the machine may be loaded
constexpr int kWidth = 64, kHeight = 32;
const char kNoPicture[] = "The loading image failed, please reload the program in case of unknown error";

QString testDir() {
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_no_start_picture_test";
  QDir().mkpath(dir);
  return dir;
}

QString labelText(const QWidget* window, const char* name) {
  const auto* label = window->findChild<QLabel*>(QLatin1String(name));
  return label ? label->text() : QStringLiteral("(no %1)").arg(name);
}

class NoStartPicture : public Viewer {
 protected:
  static void SetUpTestSuite() {
    const QByteArray temp = qgetenv("TMPDIR");
    // A folder where no file can be made, even by root.
    qputenv("TMPDIR", "/proc");
    Viewer::SetUpTestSuite();
    // The first tick comes 100 ms after the window was built.
    const bool said = QTest::qWaitFor([] { return outputTexts().contains(QLatin1String(kNoPicture)); }, kWait);
    if (temp.isNull())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", temp);
    ASSERT_TRUE(said) << outputTexts().join(" | ").toStdString();
  }

  static QWidget* toolButton(const char* command) { return window->toolBar()->widgetForAction(window->action(command)); }
  static void clickTool(const char* command) {
    QWidget* button = toolButton(command);
    ASSERT_NE(button, nullptr) << command;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  static void clickTool(QAction* toggle) {
    QWidget* button = window->toolBar()->widgetForAction(toggle);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Opens a picture through File -> Open Image and waits for it on screen.
  static void openPicture(const QString& name, int width) {
    ASSERT_TRUE(chooseFile("actionOpen_Image", testDir(), name, QDialogButtonBox::Open));
    ASSERT_TRUE(QTest::qWaitFor([width] {
      FrameLocker hold(FrameLocker::kRead);
      return !isImageBufferEmpty(currentFrame) && currentFrame->width == width;
    }, kWait));
  }

  // 16-bit grey, sample 1000 x + y: each column holds its own thousands.
  static QString writeDeepPicture() {
    cv::Mat deep(kHeight, kWidth, CV_16UC1);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) deep.at<uint16_t>(y, x) = static_cast<uint16_t>(1000 * x + y);
    // A file of the case's own: cases may run at once.
    const QString name = QStringLiteral("deep_%1.tif").arg(::testing::UnitTest::GetInstance()->current_test_info()->name());
    EXPECT_TRUE(cv::imwrite((testDir() + "/" + name).toStdString(), deep));
    return name;
  }

  static MolbMainWidget* central() { return qobject_cast<MolbMainWidget*>(window->centralView()); }

  // A left click on the central view over an image pixel; returns the pixel clicked.
  static QPoint clickOnView(QPoint image) {
    MolbGLWidget* view = central()->view();
    const ViewDisplayParam& p = view->displayParameters();
    const QPoint at(static_cast<int>(p.offsetX + (image.x() + 0.5) * p.scale),
                    static_cast<int>(p.offsetY + (image.y() + 0.5) * p.scale));
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    return central()->viewToImage(at.x(), at.y());
  }

};

}  // namespace

// Without a picture to show at the first tick the output pane says so as an
// error, and no frame is shown.
TEST_F(NoStartPicture, TheFirstTickSaysThePictureCouldNotBeWritten) {
  OutputModel* m = window->outputPane()->outputModel();
  int row = -1;
  for (int r = 0; r < m->rowCount(); ++r)
    if (m->data(m->index(r, 2), Qt::DisplayRole).toString() == QLatin1String(kNoPicture)) row = r;
  ASSERT_GE(row, 0) << outputTexts().join(" | ").toStdString();
  EXPECT_EQ(m->data(m->index(row, 0), Qt::DisplayRole).toString(), "Error");
  FrameLocker hold(FrameLocker::kRead);
  EXPECT_TRUE(isImageBufferEmpty(currentFrame));
}

// Shown before any frame, the advanced window's worker finds nothing to copy
// and ends: the window keeps its texts while a picture comes (the histogram
// window shows it meanwhile). Shown again, it shows the picture's statistics.
TEST_F(NoStartPicture, AdvancedAnalyticsShownBeforeAnyFrameShowsThePictureAtItsNextShow) {
  {
    FrameLocker hold(FrameLocker::kRead);
    ASSERT_TRUE(isImageBufferEmpty(currentFrame)) << "this case needs the start without a frame";
  }
  clickTool("actionAdvanced_Analytics");
  QWidget* advanced = shownToolWindow(&MolbAdvancedHistogram::staticMetaObject);
  ASSERT_NE(advanced, nullptr);
  const QString name = writeDeepPicture();
  openPicture(name, kWidth);
  clickTool("actionImage_Analytics");
  QWidget* histogram = shownToolWindow(&MolbHistogram::staticMetaObject);
  ASSERT_NE(histogram, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([histogram] { return labelText(histogram, "label_frameMax") == "63031"; }, kWait))
      << labelText(histogram, "label_frameMax").toStdString();
  QTest::qWait(500);
  for (const char* label : {"label_frameMax", "label_frameMin", "label_columnMaxEach", "label_columnMaxRMS"})
    EXPECT_EQ(labelText(advanced, label).toStdString(), "0") << label;
  advanced->raise();
  shoot("start/advanced_before_its_next_show.png", advanced);

  auto* framed = qobject_cast<QBaseWidget*>(advanced);
  ASSERT_NE(framed, nullptr);
  QTest::mouseClick(framed->titleBar()->closeButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([advanced] { return !advanced->isVisible(); }, 5000));
  EXPECT_FALSE(window->action("actionAdvanced_Analytics")->isChecked());
  clickTool("actionAdvanced_Analytics");
  ASSERT_TRUE(QTest::qWaitFor([advanced] { return advanced->isVisible() && labelText(advanced, "label_frameMax") == "63031"; },
                              kWait))
      << labelText(advanced, "label_frameMax").toStdString();
  // Column x holds 1000 x + 0 .. 31: means 1000 x + 15.5, each column's
  // sample deviation sqrt(32 x 33 / 12) = 9.38; the means' deviation is
  // 1000 x that of 0 .. 63, sqrt(64 x 65 / 12) = 18.618986.
  const std::pair<const char*, const char*> expected[] = {
      {"label_frameMin", "0"},
      {"label_columnMinEach", "15.5"},
      {"label_columnMaxEach", "63015.5"},
      {"label_columnMaxMinEach", "63000.0"},
      {"label_columnAverageEach", "31515.50"},
      {"label_columnStandardEach", "18618.99"},
      {"label_columnMinRMS", "9.38"},
      {"label_columnMaxRMS", "9.38"},
      {"label_columnMaxMinRMS", "0.00"},
  };
  for (const auto& [label, text] : expected) EXPECT_EQ(labelText(advanced, label).toStdString(), text) << label;
  advanced->raise();
  shoot("start/advanced_shown_again.png", advanced);
  for (const char* command : {"actionAdvanced_Analytics", "actionImage_Analytics"}) clickTool(command);
}

// A line-profile dock shown from its tool-bar button draws the still
// picture's row under the marker at once: a 16-bit picture by its whole
// samples, a colour one by its channels.
TEST_F(NoStartPicture, AProfileDockShownDrawsTheStillPictureUnderTheMarker) {
  LineProfileDock* dock = window->acquisition()->profileDock(true);
  ASSERT_NE(dock, nullptr);
  ASSERT_FALSE(dock->isVisible());
  const auto showAndRead = [dock](const char* shot) {
    std::vector<ProfileSample> samples;
    clickTool(dock->toggleViewAction());
    if (!QTest::qWaitFor([dock] { return dock->isVisible() && !dock->profileSamples().empty(); }, kWait)) return samples;
    samples = dock->profileSamples();
    shoot(shot);
    clickTool(dock->toggleViewAction());
    EXPECT_TRUE(QTest::qWaitFor([dock] { return !dock->isVisible(); }, 5000));
    return samples;
  };

  openPicture(writeDeepPicture(), kWidth);
  const QPoint deepMarker = clickOnView(QPoint(10, 7));
  std::vector<ProfileSample> samples = showAndRead("start/profile_deep.png");
  ASSERT_FALSE(samples.empty());
  for (const ProfileSample& s : samples) {
    const int v = s.values[MolbLineCurve::Red];
    EXPECT_EQ(v % 1000, deepMarker.y()) << v;  // row y of 1000 x + y, not its low byte
    EXPECT_LE(v / 1000, kWidth - 1) << v;
  }

  // Colour: red 50, green the row, blue the column.
  QImage colour(80, 40, QImage::Format_RGB888);
  for (int y = 0; y < colour.height(); ++y)
    for (int x = 0; x < colour.width(); ++x) colour.setPixel(x, y, qRgb(50, 3 * y, x));
  ASSERT_TRUE(colour.save(testDir() + "/colour.png"));
  openPicture("colour.png", colour.width());
  const QPoint colourMarker = clickOnView(QPoint(20, 9));
  samples = showAndRead("start/profile_colour.png");
  ASSERT_FALSE(samples.empty());
  for (const ProfileSample& s : samples) {
    EXPECT_EQ(s.values[MolbLineCurve::Red], 50);
    EXPECT_EQ(s.values[MolbLineCurve::Green], 3 * colourMarker.y());
    EXPECT_LT(s.values[MolbLineCurve::Blue], colour.width());
  }
}

// Help -> About runs the about box modally, without a parent.
TEST_F(NoStartPicture, TheAboutBoxRunsModallyWithoutParent) {
  bool modal = false, parentless = false;
  ASSERT_TRUE(answerModal([] { clickMenu("menuHelp_H", {window->action("actionAbout_VornC")}); },
                          [&](QBaseDialog* dialog) {
                            modal = dialog->isModal();
                            parentless = dialog->parentWidget() == nullptr;
                            shoot("start/about_box.png", dialog);
                            dialog->reject();
                          }));
  EXPECT_TRUE(modal);
  EXPECT_TRUE(parentless);
}

// A close from the title bar while the panel scans is refused with its
// notice; the window stays, and closes once the scan has ended (the fixture).
TEST_F(NoStartPicture, ClosingDuringAScanIsRefusedWithItsNotice) {
  ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, kWait));
  QString said;
  ASSERT_TRUE(answerModal(
      [] {
        clickTool("actionScan_device");
        ASSERT_TRUE(g_viewerBusy);
        QTest::mouseClick(window->titleBar()->closeButton(), Qt::LeftButton);
      },
      [&](QBaseDialog* dialog) {
        auto* box = qobject_cast<QBaseMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        said = box->textLabel()->text();
        shoot("start/close_during_scan.png", dialog);
        box->slotBtnYes();
      }));
  EXPECT_EQ(said, "The program is doing something else. Please try again later!");
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([] { return idle(); }, kWait));
  EXPECT_TRUE(window->isVisible());
}

// A Camera Link board whose CC2 output is the software trigger: the command
// is enabled only while the board grabs, and each click fires the board's
// software trigger (its fire register).
TEST_F(NoStartPicture, TheSoftwareTriggerOfACameraLinkBoardFollowsItsCcOutput) {
  openCameraLinkBoard();
  if (HasFatalFailure()) return;
  QtCameraProperty* panel = window->cameraPanel();
  QtZunProperty* cc2 = panel->boardEditor("CC2 Output");
  ASSERT_NE(cc2, nullptr);
  auto* box = dynamic_cast<QComboBox*>(cc2->widget());
  ASSERT_NE(box, nullptr);
  const int wanted = box->findText("Software Trigger");
  ASSERT_GE(wanted, 0);
  chooseEntry(box, wanted);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(QTest::qWaitFor([panel] {
    return idle() && !panel->worker()->isRunning() && currentFrameGrabber->findParamById(VRN_CC2_SOURCE)->value == 5;
  }, kWait)) << box->currentText().toStdString();
  QAction* trigger = window->action("actionSoftware_Trigger");
  EXPECT_FALSE(trigger->isEnabled()) << "not while no grab runs";

  clickTool("actionGrab_Continuous");
  ASSERT_TRUE(QTest::qWaitFor([trigger] { return g_grabbing && trigger->isEnabled(); }, kWait));
  const VORN_BOARD_HANDLE board = currentFrameGrabber->handle();
  constexpr unsigned kFire = 160;
  ASSERT_EQ(BoardLibrary::WriteRegister(board, kFire, 0u), 1);
  unsigned fired = 1;
  ASSERT_EQ(BoardLibrary::ReadRegister(board, kFire, &fired), 1);
  ASSERT_EQ(fired, 0u);
  clickTool("actionSoftware_Trigger");
  ASSERT_EQ(BoardLibrary::ReadRegister(board, kFire, &fired), 1);
  EXPECT_EQ(fired, 1u);
  shoot("start/software_trigger.png");
  clickTool("actionGrab_Stop");
  ASSERT_TRUE(QTest::qWaitFor([trigger] { return !g_grabbing && !trigger->isEnabled(); }, kWait));
  window->action("actionClose_device")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return idle() && !currentFrameGrabber->isOpen(); }, kWait));
}

// ".zqi" files whose header the view cannot show, opened through File ->
// Open Image: 4096 x 4096 samples of 12 stored bits, and a picture of two
// channels. Each is refused with the header's fault and "Load Image Fail";
// the picture on screen stays and the viewer goes on.
TEST_F(NoStartPicture, ZqiHeadersTheViewCannotShowAreRefusedWithAWord) {
  openPicture(writeDeepPicture(), kWidth);
  const struct {
    const char* name;
    int width, height, bits, channels;
    const char* message;
  } files[] = {
      {"twelve_bits.zqi", 4096, 4096, 12, 1, "the zqi header's sample size is neither 8 nor 16 bits"},
      {"two_channels.zqi", 64, 32, 8, 2, "the zqi header's channel count is not 1, 3 or 4"},
  };
  for (const auto& f : files) {
    QFile file(testDir() + "/" + f.name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    uint8_t header[imagekit::kZqiHeaderSize];
    imagekit::EncodeZqiHeader(imagekit::MakeZqiHeader(f.width, f.height, f.bits, f.channels), header);
    file.write(reinterpret_cast<const char*>(header), sizeof header);
    file.write(QByteArray(f.width * f.height * f.channels * 2, '\x7F'));
    file.close();
    ASSERT_TRUE(chooseFile("actionOpen_Image", testDir(), f.name, QDialogButtonBox::Open));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outputTexts().contains(QLatin1String(f.message)); }, kWait))
        << outputTexts().join(" | ").toStdString();
    EXPECT_TRUE(outputTexts().contains(QLatin1String("Load Image Fail")));
    FrameLocker hold(FrameLocker::kRead);
    ASSERT_FALSE(isImageBufferEmpty(currentFrame));
    EXPECT_EQ(currentFrame->width, kWidth) << f.name;
    EXPECT_EQ(currentFrame->depth, 16) << f.name;
  }
  shoot("start/zqi_refused.png");
}

// The viewer started with a picture whose suffix is in capitals ("TIF"):
// its first tick shows it and names it in the title.
class StartFile : public Viewer {
 protected:
  static void SetUpTestSuite() {
    cv::Mat deep(kHeight, 2 * kWidth, CV_16UC1, cv::Scalar(1234));
    const QString lower = testDir() + "/Start_Picture.tif", upper = testDir() + "/Start_Picture.TIF";
    QFile::remove(upper);
    ASSERT_TRUE(cv::imwrite(lower.toStdString(), deep));
    ASSERT_TRUE(QFile::rename(lower, upper));
    startFile = QFile::encodeName(upper);
    Viewer::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    startFile.clear();
    Viewer::TearDownTestSuite();
  }
};

TEST_F(StartFile, APictureWithACapitalSuffixIsShownAtTheFirstTick) {
  ASSERT_TRUE(QTest::qWaitFor([] {
    FrameLocker hold(FrameLocker::kRead);
    return !isImageBufferEmpty(currentFrame) && currentFrame->width == 2 * kWidth;
  }, kWait)) << outputTexts().join(" | ").toStdString();
  {
    FrameLocker hold(FrameLocker::kRead);
    EXPECT_EQ(currentFrame->depth, 16);
    EXPECT_EQ(getImageBufferPixel(currentFrame, 3, 5)[0], 1234);
  }
  EXPECT_EQ(window->titleBar()->titleLabel()->text(), "Framescope - Start_Picture.TIF");
  EXPECT_FALSE(outputTexts().contains(QLatin1String("Load Image Fail")));
}

int main(int argc, char** argv) {
  setViewerDebugValue("On");
  return runViewerTests(argc, argv);
}

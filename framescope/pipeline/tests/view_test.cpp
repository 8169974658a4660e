// The image view in a window of the test's own on a real X server, following
// the acquisition thread over Aravis' fake camera: the live Bayer picture and
// the pixel grid with values, as screenshots in screenshots/framescope/.
// Aravis' headers first: Qt's "signals" keyword would break them; the board
// library's platform header before them (their TRUE and FALSE macros).
// clang-format off
#include "board_env.h"
#include "camera_source.h"
// clang-format on

#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "qt_app.h"
#include "ruler_check.h"
#include "ImageProcessing.h"
#include "MolbGLWidget.h"
#include "MolbMainWidget.h"
#include "PipelineState.h"
#include "QUIThread.h"
#include "ZunFrameGrabber.h"
#include "ZunFrameGrabberCml.h"
#include "DetectedLines.h"
#include "ZunFrameGrabberCxp.h"
#include "screen_session.h"

namespace {

class XServer : public QtApplication {
 public:
  void SetUp() override {
    xvfb_.emplace();
    const std::string display = screen::StartXServer(*xvfb_, {"-wr"});
    ASSERT_FALSE(display.empty());
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QtApplication::SetUp();
  }
  void TearDown() override {
    QtApplication::TearDown();
    xvfb_.reset();
  }

 private:
  std::optional<screen::Child> xvfb_;
};
::testing::Environment* const server = ::testing::AddGlobalTestEnvironment(new XServer);

void RunFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The window as the X server shows it.
QImage Shoot(QWidget* window, const char* name) {
  RunFor(200);
  const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
  const QString dir = QString::fromLocal8Bit(getenv("VORN_BINARY_DIR")) + "/screenshots/framescope";
  QDir().mkpath(dir);
  EXPECT_TRUE(shot.save(dir + "/" + name));
  return shot;
}

class ImageView : public FakeCameraSource {};

// A window with the view following a new acquisition thread.
struct ViewWindow {
  ViewWindow() {
    thread.setAcquisitionSettings(EightBuffers());
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new MolbGLWidget;
    layout->addWidget(view);
    view->follow(&thread);
    window.resize(640, 560);
    window.move(0, 0);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QUIThread thread;
  QWidget window;
  MolbGLWidget* view = nullptr;
};

}  // namespace

// An entry of the central view's context menu or of its submenus.
QAction* Entry(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions()) {
    if (a->text() == text || (a->menu() && a->menu()->title() == text)) return a;
    if (a->menu())
      if (QAction* inner = Entry(a->menu(), text)) return inner;
  }
  return nullptr;
}

TEST_F(ImageView, CentralViewScrollsAndOffersTheFrameDisplayModes) {
  QUIThread thread;
  thread.setAcquisitionSettings(EightBuffers());
  MolbMainWidget central;
  central.follow(&thread);
  central.resize(640, 480);
  central.move(0, 0);
  central.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&central));
  ASSERT_TRUE(thread.startAcquisition(1));
  RunFor(600);
  thread.stopAll();
  QMenu* menu = central.contextMenu();
  central.prepareContextMenu();
  EXPECT_EQ(Entry(menu, "RGB"), nullptr) << "a grey frame names its first mode";
  ASSERT_NE(Entry(menu, "Gray"), nullptr);
  EXPECT_TRUE(Entry(menu, "Gray")->isChecked());
  EXPECT_FALSE(Entry(menu, "Blue")->isVisible());
  EXPECT_TRUE(Entry(menu, "Odd Row")->isVisible());
  EXPECT_TRUE(Entry(menu, "Blank Image")->isEnabled()) << "no acquisition runs";

  // At 2:1 the bars span the magnified frame; the left end leaves a margin.
  central.view()->zoomTo(2);
  RunFor(200);
  auto* scroll = central.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
  scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->minimum());
  EXPECT_EQ(central.view()->displayParameters().offsetX, 12);
  scroll->verticalScrollBar()->setValue(40);
  EXPECT_EQ(central.view()->displayParameters().offsetY, -40);
  RunFor(300);
  Shoot(&central, "central_view_zoom2.png");
  central.view()->zoomTo(4);
  central.prepareContextMenu();
  EXPECT_TRUE(Entry(menu, "X4")->isChecked());
  EXPECT_FALSE(Entry(menu, "X2")->isChecked());

  // A colour frame: the channel entries, without "Clear" for three channels.
  {
    FrameLocker lock(FrameLocker::kWrite);
    createImageBuffer(currentFrame, 64, 64, 8, 3, true);
  }
  central.refreshFrame();
  central.prepareContextMenu();
  EXPECT_TRUE(Entry(menu, "Red")->isVisible());
  EXPECT_FALSE(Entry(menu, "Clear")->isVisible());
  Entry(menu, "Red")->trigger();
  EXPECT_EQ(central.view()->displayFormat(), 3);
  for (const char* other : {"RGB", "Green", "Blue", "Odd Row"})
    EXPECT_FALSE(Entry(menu, other)->isChecked()) << other;
  Entry(menu, "Flip X")->trigger();
  EXPECT_TRUE(central.view()->flipX());
  Entry(menu, "Flip X")->trigger();
  EXPECT_FALSE(frameFlippedX);
}

// The wheel's zoom steps forward from 1:1 and back from 128, and a right
// drag held longer than 150 ms pans the picture by the pointer's way.
TEST_F(ImageView, WheelZoomStepsAndRightDragPanning) {
  {
    FrameLocker lock(FrameLocker::kWrite);
    createImageBuffer(currentFrame, 64, 48, 8, 1, true);
  }
  ViewWindow w;
  MolbGLWidget* view = w.view;
  const QPoint at(200, 150);
  auto turn = [&](int angle) {
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    return view->displayParameters().scale;
  };
  view->zoomTo(1);
  for (double expected : {2.0, 4.0, 8.0, 16.0, 32.0, 64.0, 96.0, 128.0, 128.0}) EXPECT_EQ(turn(120), expected);
  double expected = 128;
  for (double next : {96.0, 64.0, 32.0}) EXPECT_EQ(turn(-120), expected = next);
  while (expected > 0.0078125) EXPECT_EQ(turn(-120), expected = std::max(expected / 2, 0.0078125));
  EXPECT_EQ(turn(-120), 0.0078125) << "the smallest scale stays";

  view->zoomTo(2);
  const double x = view->displayParameters().offsetX, y = view->displayParameters().offsetY;
  QTest::mousePress(view, Qt::RightButton, {}, at);
  QTest::qWait(200);  // a pan once the press is older than 150 ms
  QMouseEvent move(QEvent::MouseMove, at + QPoint(30, 20), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  QTest::mouseRelease(view, Qt::RightButton, {}, at + QPoint(30, 20));
  EXPECT_EQ(view->displayParameters().offsetX, x + 30);
  EXPECT_EQ(view->displayParameters().offsetY, y + 20);
  FrameLocker lock(FrameLocker::kWrite);
  releaseImageBuffer(currentFrame);
}

TEST_F(ImageView, RegionOfInterestAndMeasuringLine) {
  ViewWindow w;
  ASSERT_TRUE(w.thread.startAcquisition(0));
  RunFor(800);
  MolbGLWidget* view = w.view;
  view->setOverlayMode(2);
  // At 1:1 the image's left edge sits at the offset the view was reset to.
  const QPoint origin(static_cast<int>(view->displayParameters().offsetX),
                      static_cast<int>(view->displayParameters().offsetY));
  QTest::mousePress(view, Qt::LeftButton, {}, origin + QPoint(10, 20));
  QTest::mouseRelease(view, Qt::LeftButton, {}, origin + QPoint(60, 70), 20);
  EXPECT_FALSE(view->roiShown()) << "a click under 150 ms draws nothing";
  QTest::mousePress(view, Qt::LeftButton, {}, origin + QPoint(10, 20));
  QTest::mouseRelease(view, Qt::LeftButton, {}, origin + QPoint(110, 80), 200);
  ASSERT_TRUE(view->roiShown());
  EXPECT_EQ(view->roiRect(), QRect(QPoint(10, 20), QPoint(110, 80)));
  // The bottom-right handle drags the larger corner.
  RunFor(200);
  const QPoint handle = origin + QPoint(110, 80);
  QTest::mousePress(view, Qt::LeftButton, {}, handle);
  QTest::mouseRelease(view, Qt::LeftButton, {}, handle + QPoint(20, 10), 200);
  EXPECT_EQ(view->roiRect(), QRect(QPoint(10, 20), QPoint(130, 90)));
  RunFor(200);
  Shoot(&w.window, "image_view_roi.png");
  // A release where the press was clears the region.
  QTest::mousePress(view, Qt::LeftButton, {}, origin + QPoint(300, 300));
  QTest::mouseRelease(view, Qt::LeftButton, {}, origin + QPoint(300, 300), 200);
  EXPECT_FALSE(view->roiShown());
  EXPECT_FALSE(view->setRoi(10, 10, 0, 5, false));
  EXPECT_TRUE(view->setRoi(0, 0, 0, 0, true));
  EXPECT_EQ(view->roiStartPixel(), QPoint(0, 0));
  EXPECT_EQ(view->roiEndPixel(),
            QPoint(static_cast<int>(w.thread.width) - 1, static_cast<int>(w.thread.height) - 1));
  // The measuring line and the rulers.
  view->setOverlayMode(3);
  view->setRulerScale(5, 1);
  QTest::mousePress(view, Qt::LeftButton, {}, origin + QPoint(50, 50));
  QTest::mouseRelease(view, Qt::LeftButton, {}, origin + QPoint(250, 150), 200);
  QPoint start, stop;
  view->measurePoints(&start, &stop);
  EXPECT_EQ(start, QPoint(50, 50));
  EXPECT_EQ(stop, QPoint(250, 150));
  const QImage rulers = Shoot(&w.window, "image_view_measure_rulers.png");
  EXPECT_EQ(rulers.pixel(12, 200), qRgb(102, 102, 102)) << "the left ruler band";
  // Their texts: 5 mm a pixel, so labels of 5 x d / scale for d = 0, 100, ...
  QStringList texts;
  for (int k = 0; k < 5; ++k) texts << QString::asprintf("%.2f", 5 * 100 * k / view->displayParameters().scale);
  ExpectRulersReadable(rulers.copy(QRect(view->mapTo(&w.window, QPoint(0, 0)), view->size())), texts);
  w.thread.stopAll();
}

// The lines a camera detected are drawn over the frame from pixel centre to
// pixel centre; a line that leaves the image is not drawn at all.
TEST_F(ImageView, DetectedLinesAreDrawnOverTheFrame) {
  ViewWindow w;
  ASSERT_TRUE(w.thread.startAcquisition(0));
  RunFor(800);
  MolbGLWidget* view = w.view;
  const int width = static_cast<int>(w.thread.width);
  {
    QMutexLocker hold(&detectedLineMutex);
    detectedLines.detectedLineCount = 2;
    const int inside[4] = {10, 10, 100, 10}, outside[4] = {10, 30, width + 5, 30};
    for (int i = 0; i < 2; ++i) {
      const int* l = i == 0 ? inside : outside;
      detectedLines.detectedLineX1[i] = l[0];
      detectedLines.detectedLineY1[i] = l[1];
      detectedLines.detectedLineX2[i] = l[2];
      detectedLines.detectedLineY2[i] = l[3];
    }
  }
  view->update();
  RunFor(200);
  const QImage shown = view->grab().toImage();
  const QPoint origin(static_cast<int>(view->displayParameters().offsetX),
                      static_cast<int>(view->displayParameters().offsetY));
  const double scale = view->displayParameters().scale;
  const auto at = [&](double x, double y) {
    return shown.pixel(origin.x() + static_cast<int>((x + 0.5) * scale), origin.y() + static_cast<int>((y + 0.5) * scale)) &
           0xFFFFFF;
  };
  EXPECT_EQ(at(50, 10), 0xFF0000u) << "the line inside the image";
  EXPECT_NE(at(50, 30), 0xFF0000u) << "the line that leaves the image";
  Shoot(&w.window, "image_view_detected_lines.png");
  {
    QMutexLocker hold(&detectedLineMutex);
    detectedLines.detectedLineCount = 0;
  }
}

// The simulated boards' test patterns on screen, continuous.
TEST(BoardView, BoardFramesOnScreen) {
  boardtest::BindBoardLibrary();
  ZunFrameGrabberCml cameraLink;
  ZunFrameGrabberCxp coaXPress;
  struct Case {
    const char* board;
    ZunFrameGrabber* model;
    const char* shot;
  };
  for (const Case& c : {Case{"CL PCIe", &cameraLink, "image_view_cameralink_board.png"},
                        Case{"CXP", &coaXPress, "image_view_coaxpress_board.png"}}) {
    SCOPED_TRACE(c.board);
    ASSERT_TRUE(boardtest::OpenAt(*c.model, boardtest::BoardIndex(c.board)));
    ZunFrameGrabber* previous = currentFrameGrabber;
    currentFrameGrabber = c.model;
    {
      ViewWindow w;
      ASSERT_TRUE(w.thread.startAcquisition(1));
      RunFor(600);
      w.view->fitTo(w.view->width(), w.view->height());
      RunFor(400);
      const QImage shot = Shoot(&w.window, c.shot);
      EXPECT_NE(shot.pixel(shot.width() / 2, shot.height() / 2), qRgb(64, 64, 64));
      w.thread.stopAll();
      EXPECT_GT(w.thread.displayedCount, 0u);
    }
    currentFrameGrabber = previous;
    c.model->close();
  }
}

TEST_F(ImageView, LiveBayerFramesAndThePixelGrid) {
  LanguageType = 1;
  SetFeature("PixelFormat", "BayerRG8");
  ViewWindow w;
  QUIThread& thread = w.thread;
  MolbGLWidget* view = w.view;
  QStringList losses;
  QObject::connect(&thread, &QUIThread::signal_command_status, [&](const QString& text, int) {
    if (text.contains("lost", Qt::CaseInsensitive)) losses << text;
  });
  view->setBayerCode(1);
  ASSERT_TRUE(thread.startAcquisition(1));
  RunFor(800);
  view->fitTo(view->width(), view->height());
  RunFor(500);
  const QImage live = Shoot(&w.window, "image_view_live_bayer.png");
  const QRgb centre = live.pixel(live.width() / 2, live.height() / 2);
  EXPECT_NE(centre, qRgb(64, 64, 64)) << "the frame, not the background, fills the view";
  int coloured = 0;
  for (int y = 0; y < live.height(); y += 7)
    for (int x = 0; x < live.width(); x += 7) {
      const QColor c = live.pixelColor(x, y);
      if (std::abs(c.red() - c.green()) > 20 || std::abs(c.blue() - c.green()) > 20) ++coloured;
    }
  EXPECT_GT(coloured, 20) << "the mosaic was demosaiced into colour";

  // At 64 view pixels per image pixel: the grid in green with each pixel's values.
  view->zoomTo(64);
  view->gotoPixel(20, 20);
  RunFor(500);
  const QImage grid = Shoot(&w.window, "image_view_pixel_grid.png");
  int green = 0;
  for (int x = 0; x < grid.width(); ++x)
    if (grid.pixel(x, 100) == qRgb(0, 255, 0)) ++green;
  EXPECT_GE(green, 5) << "vertical grid lines cross row 100";
  thread.stopAll();
  EXPECT_GT(thread.frameCount, 10u);
  // The camera's packets cross the loopback, which drops some on a loaded
  // machine: most frames, not every one, arrive whole (a Bayer frame that did
  // not fit its buffer would come incomplete every time).
  EXPECT_LT(thread.lostFrameCount * 2, thread.frameCount) << losses.join("\n").toStdString();
  SetFeature("PixelFormat", "Mono8");
}

// The board library's unload handler at exit may free its table twice (see
// the board model tests): the process ends without exit handlers.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}

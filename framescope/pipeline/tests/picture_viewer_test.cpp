// The picture viewer: its overlay's shapes and patterns, the canvas's 8-bit
// picture (bit windows, Bayer codes, the value grid), zoom and mouse, and its
// two dialogs; offscreen, pictures in screenshots/framescope/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <functional>
#include <opencv2/imgproc.hpp>

#include "ruler_check.h"
#include "ImageBuffer.h"
#include "ImageProcessing.h"
#include "MolbDisplaySetting.h"
#include "QCustomPicturePattern.h"
#include "QCustomPictureWidget.h"
#include "ViewRulers.h"

namespace {

// Writes a screenshot under the directory named by VORN_BINARY_DIR, creating the path when needed.
// A failed save is reported but does not stop the test.
void Save(QWidget* w, const char* name) {
  const QString dir = QString::fromLocal8Bit(getenv("VORN_BINARY_DIR")) + "/screenshots/framescope";
  QDir().mkpath(dir);
  EXPECT_TRUE(w->grab().save(dir + "/" + name));
}

// Polls `done` while qWait keeps the event loop running, so queued repaints and signals get
// through. The final call decides the result, so a condition met during the last wait still
// counts; `done` is called repeatedly and must tolerate that.
bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(5);
  return done();
}

// ---------------------------------------------------------------- overlay

struct Overlay {
  // An overlay on a display that is never shown, driven by direct calls instead of Qt events. The
  // geometry is image size, scale and offset; with offset 0, a display position divided by the
  // scale is the image pixel.
  explicit Overlay(int width, int height, double scale = 1.0, int mode = 2) {
    display.resize(400, 300);
    pattern.setDisplayWidget(&display);
    pattern.setGeometry({width, height, scale, 0, 0}, false);
    pattern.setMode(mode);
  }
  // There is no release: the shape stands as the last move left it, and the next press starts a
  // new grab.
  void drag(QPoint from, QPoint to) {
    pattern.mousePress(from);
    pattern.mouseMove(to);
  }
  // The return value is dropped on purpose of brevity here: without a rectangle the result is a
  // null QRect.
  QRect roi() {
    QRect r;
    pattern.roiRect(&r);
    return r;
  }
  // Declared before the pattern, so it is destroyed after it and the pattern's display pointer
  // stays valid throughout.
  QWidget display;
  QCustomPicturePattern pattern;
};

TEST(PictureOverlay, CirclesMustFitTheImage) {
  Overlay o(1000, 800);
  // The limit is half the shorter side: 800 / 2 = 400 still fits, 401 does not.
  EXPECT_TRUE(o.pattern.setEffectiveCircle(true, 400));
  EXPECT_FALSE(o.pattern.setEffectiveCircle(true, 401));
  EXPECT_TRUE(o.pattern.setEffectiveCircle(false, 5000)) << "switching it off always works";

  PointPattern pattern;
  pattern.enabled = 1;
  ASSERT_TRUE(o.pattern.setPointPattern(pattern));
  QPoint p;
  int r = 0;
  ASSERT_TRUE(o.pattern.pointPatternPoint(4, &p, &r));
  EXPECT_EQ(p, QPoint(160, 160));
  ASSERT_TRUE(o.pattern.pointPatternPoint(8, &p, &r));
  EXPECT_EQ(p, QPoint(220, 220));
  EXPECT_EQ(r, 20);
  EXPECT_FALSE(o.pattern.pointPatternPoint(10, &p, &r));

  // Point 8 at 220 with radius 20 reaches column 240, which exists only when the image is at least
  // 241 pixels wide.
  for (const auto& [width, fits] : {std::pair{240, false}, std::pair{241, true}}) {
    Overlay narrow(width, 800);
    EXPECT_EQ(narrow.pattern.setPointPattern(pattern), fits) << width;
    EXPECT_EQ(narrow.pattern.pointPatternPoint(9, &p, &r), fits) << "a refused pattern is not kept";
  }
}

// The dashed effective-region circle stands at the image's centre taken in
// whole display pixels: a 101-pixel-wide image at scale 1.3 from x = 100.3
// has it at (int)(50.5 * 1.3 + 100.3) = 165 (not 165.95), radius 13, so its
// outline spans columns 152 to 178.
TEST(PictureOverlay, EffectiveCircleIsCentredOnWholePixels) {
  // Qt lets a widget be painted only from within its paint event, so the overlay is painted there;
  // grab() below triggers that event without showing the widget.
  struct PaintedDisplay : QWidget {
    QCustomPicturePattern* pattern = nullptr;
    void paintEvent(QPaintEvent*) override { pattern->paint(); }
  } display;
  display.resize(400, 300);
  QCustomPicturePattern pattern;
  display.pattern = &pattern;
  pattern.setDisplayWidget(&display);
  pattern.setGeometry({101, 81, 1.3, 100.3, 150}, false);
  pattern.setMode(QCustomPicturePattern::Rectangle);
  ASSERT_TRUE(pattern.setEffectiveCircle(true, 10));
  const QImage shown = display.grab().toImage();
  // Red pixels below the text line, which is red too.
  int left = 400, right = -1;
  // The start values 400 and -1 make both checks fail when no red pixel is found. The circle's
  // centre row is (int)(40.5 * 1.3 + 150) = 202, well below the skipped text.
  for (int y = 60; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixelColor(x, y) == QColor(Qt::red)) left = std::min(left, x), right = std::max(right, x);
  EXPECT_EQ(left, 152);
  EXPECT_EQ(right, 178);
}

TEST(PictureOverlay, RectanglesInImagePixels) {
  // Drawn either way at scale 2: the same pixels, corners included.
  Overlay forward(1000, 800, 2.0), backward(1000, 800, 2.0);
  forward.drag({100, 50}, {300, 250});
  backward.drag({300, 250}, {100, 50});
  // 100 / 2 = 50 and 300 / 2 = 150. QRect built from two points includes both, so this rectangle
  // is 101 pixels wide.
  EXPECT_EQ(forward.roi(), QRect(QPoint(50, 25), QPoint(150, 125)));
  EXPECT_EQ(backward.roi(), forward.roi());

  // Moving against the right border stops there with the width kept.
  Overlay moved(400, 300);
  moved.drag({100, 100}, {200, 150});
  // The press lies inside the rectangle, so it is a move (handle 1). A shift of 500 would put the
  // right edge at 700; it stops at 400 and the left edge at 400 - 100 = 300.
  moved.drag({150, 120}, {650, 120});
  EXPECT_EQ(moved.pattern.dragHandle(), 1);
  EXPECT_EQ(moved.pattern.shape()[2], 400);
  EXPECT_EQ(moved.pattern.shape()[0], 300);

  // A handle box moves only its edge.
  moved.drag({300, 125}, {250, 125});  // box 3: the left edge
  // Edge boxes are reported as their number plus 2, since 0 stands for drawing and 1 for moving:
  // box 3 gives 5.
  EXPECT_EQ(moved.pattern.dragHandle(), 5);
  EXPECT_EQ(moved.pattern.shape()[0], 250);
  EXPECT_EQ(moved.pattern.shape()[2], 400);

  // After a double click the next drag draws a new rectangle.
  moved.pattern.mouseDoubleClick();
  // Starts as a non-null rectangle, so the null check proves that roiRect clears its output even
  // when it returns false.
  QRect none(1, 1, 1, 1);
  EXPECT_FALSE(moved.pattern.roiRect(&none));
  EXPECT_TRUE(none.isNull());
  // This point lies inside the old rectangle, which spans 250 to 400 by 100 to 150. Handle 0
  // instead of 1 shows that the double click really dropped it.
  moved.drag({320, 130}, {330, 140});
  EXPECT_EQ(moved.pattern.dragHandle(), 0);
  EXPECT_EQ(moved.roi(), QRect(QPoint(320, 130), QPoint(330, 140)));
}

TEST(PictureOverlay, ALineIsGrabbedAtItsEndsOnly) {
  Overlay o(1000, 800, 1.0, QCustomPicturePattern::Line);
  o.drag({100, 100}, {200, 200});
  o.pattern.mousePress({150, 100});  // box 1, the middle of the top edge
  EXPECT_EQ(o.pattern.dragHandle(), 0);
  EXPECT_EQ(o.pattern.cursorShapeAt({150, 100}), Qt::SizeVerCursor) << "the cursor still changes";
  // The press before had no move, so the line still starts at (100, 100) and its end can be
  // grabbed there.
  o.pattern.mousePress({100, 100});
  EXPECT_EQ(o.pattern.dragHandle(), 2);
  o.pattern.mouseMove({90, 95});
  EXPECT_EQ(o.pattern.shape()[0], 90);
  EXPECT_EQ(o.pattern.shape()[1], 95);
  EXPECT_EQ(o.pattern.cursorShapeAt({120, 160}), Qt::CrossCursor) << "inside a line's box is no move";

  // The picture viewer's rulers give the distance in image pixels.
  EXPECT_EQ(rulerLabels(326, 1, 2.0), QStringList({"0.00", "50.00", "100.00", "150.00"}));
  EXPECT_TRUE(rulerLabels(25, 1, 1.0).isEmpty());
}

// ---------------------------------------------------------------- widget

// A shown picture widget whose display is `width` x `height`; an image of
// that size is shown at scale 1.
struct Picture {
  // The display must be exposed before a test relies on its size or painting. EXPECT is used
  // because the ASSERT macros return from the function, which a constructor does not allow.
  Picture(int width, int height) {
    widget.resize(width, height);
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
  }
  // Fills a new image with `fill` (per pixel, raw bytes) and shows it.
  void show(int w, int h, int depth, int channels, const std::function<void(uint8_t*, int, int)>& fill) {
    // On failure this leaves only show(), not the test that called it.
    ASSERT_TRUE(widget.createImage(w, h, depth, channels));
    {
      // The lock covers the fill and ends with this block, so refreshAll runs after it is
      // released.
      QWriteLocker lock(widget.imageLock());
      ImageBuffer* image = widget.image();
      const int pixel = depth / 8 * channels;
      // Rows are addressed through the image's step, which may be larger than width times pixel
      // size.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) fill(image->data + y * image->step + x * pixel, x, y);
    }
    widget.refreshAll();
  }
  // Waits until the canvas output satisfies `test`.
  bool output(const std::function<bool(const ImageBuffer&)>& test) {
    // `test` runs with the output locked and may be called many times, so it should only read the
    // buffer and record what it saw. An empty output or one of another width counts as not ready
    // yet.
    return WaitFor([&] {
      QApplication::processEvents();
      widget.canvas()->lockOutput();
      const ImageBuffer* out = widget.canvas()->output();
      const bool ok = !isImageBufferEmpty(out) && out->width == widget.displayWidget()->width() &&
                      test(*out);
      widget.canvas()->unlockOutput();
      return ok;
    });
  }
  QCustomPictureWidget widget;
};

struct BitWindowCase {
  int bitShift, significantBits;
  bool adaptive;
  uint8_t shown;
};

// Each case shows the same 16-bit sample through another bit window and names the byte expected on
// screen.
class PictureBitWindow : public ::testing::TestWithParam<BitWindowCase> {};

TEST_P(PictureBitWindow, ShowsEightBitsOfWideSamples) {
  const BitWindowCase c = GetParam();
  Picture p(100, 80);
  p.widget.setPixelDisplay(c.bitShift, c.significantBits, c.adaptive);
  // Low byte first, the sample is 0x0ABC. Shift 4 shows 0xAB and shift 0 shows 0xBC, the upper
  // bits being dropped rather than saturated. Adaptive with 12 significant bits shifts by 12 - 8 =
  // 4.
  p.show(100, 80, 16, 1, [](uint8_t* px, int, int) { px[0] = 0xBC, px[1] = 0x0A; });
  // The image has exactly the display's size, so output pixel (50, 40) is an unscaled sample.
  EXPECT_EQ(p.widget.displayParam().scale, 1.0);
  uint8_t seen = 0;
  EXPECT_TRUE(p.output([&](const ImageBuffer& out) {
    seen = out.data[40 * out.step + 50];
    return seen == c.shown;
  })) << int(seen);
}

INSTANTIATE_TEST_SUITE_P(Samples, PictureBitWindow,
                         ::testing::Values(BitWindowCase{4, 16, false, 0xAB},
                                           BitWindowCase{0, 16, false, 0xBC},
                                           BitWindowCase{-1, 16, false, 0xBC},
                                           BitWindowCase{-1, 12, true, 0xAB},
                                           BitWindowCase{-1, 8, true, 0xBC}));

TEST(PictureWidget, ABayerMosaicIsShownInColour) {
  Picture p(160, 120);
  cv::Mat mosaic(48, 64, CV_8UC1);
  cv::randu(mosaic, 0, 256);
  // A refused code leaves the earlier setting, here 0, in place.
  p.widget.setBayerCode(5);  // refused
  EXPECT_EQ(p.widget.displayParam().bayerCode, 0);
  p.widget.setBayerCode(2);
  p.show(64, 48, 8, 1, [&](uint8_t* px, int x, int y) { *px = mosaic.at<uint8_t>(y, x); });
  // At scale 1 the shown pixels can be compared one to one with OpenCV's own conversion, without
  // resampling in between.
  p.widget.originalSize();
  const PictureDisplayParam at = p.widget.displayParam();
  const cv::Rect shown(static_cast<int>(at.offsetX), static_cast<int>(at.offsetY), 64, 48);
  cv::Mat rgb;
  cv::cvtColor(mosaic, rgb, cv::COLOR_BayerBG2RGB);
  // Stays -1 if no three-channel output ever came, which tells that failure from a wrong colour in
  // the message.
  double difference = -1;
  EXPECT_TRUE(p.output([&](const ImageBuffer& out) {
    if (out.channels != 3) return false;
    // This header shares the canvas's memory without copying, so it is valid only inside this
    // callback, while output() holds the lock.
    const cv::Mat picture(out.height, out.width, CV_8UC3, out.data, out.step);
    // The infinity norm is the largest difference in any channel, so 0 demands an exact match.
    difference = cv::norm(picture(shown), rgb, cv::NORM_INF);
    return difference == 0;
  })) << difference << " scale " << p.widget.displayParam().scale;
}

TEST(PictureWidget, PixelValuesAtTheGridScalesOnly) {
  Picture p(320, 240);
  p.show(8, 6, 8, 3, [](uint8_t* px, int, int) { px[0] = 10, px[1] = 20, px[2] = 30; });
  // The image is uniformly (10, 20, 30), so a pure green pixel can only come from what is drawn on
  // top of it.
  auto greenGrid = [](const ImageBuffer& out) {
    for (int i = 0; i < out.width * out.height; ++i) {
      const uint8_t* px = out.data + i * 3;
      if (px[0] == 0 && px[1] == 255 && px[2] == 0) return true;
    }
    return false;
  };
  p.widget.maximumImage();
  EXPECT_EQ(p.widget.displayParam().scale, 128);
  // Zoomed back step by step: 96, 64, 32 show the grid, 16 does not; "No" never.
  struct Step {
    double scale;
    int format;
    bool grid;
  };
  for (const Step s : {Step{96, 0, true}, Step{64, 1, true}, Step{64, 2, false}, Step{32, 0, true},
                       Step{16, 0, false}}) {
    // Zooms back only when the scale has to change, so the second entry at 64 changes the format
    // alone. Entries must therefore follow the zoom order.
    if (p.widget.displayParam().scale != s.scale) p.widget.zoomBy(false);
    ASSERT_EQ(p.widget.displayParam().scale, s.scale);
    if (s.format == 0) p.widget.slotActionHexadecimal();  // the "Decimal" action
    if (s.format == 1) p.widget.slotActionDecimal();      // the "Hexadecimal" action
    if (s.format == 2) p.widget.slotActionNoDecimal();
    EXPECT_EQ(p.widget.displayParam().valueFormat, s.format);
    EXPECT_TRUE(p.output([&](const ImageBuffer& out) { return greenGrid(out) == s.grid; }))
        << s.scale << " format " << s.format;
    if (s.scale == 64 && s.format == 1) Save(&p.widget, "picture_viewer_values.png");
  }
}

TEST(PictureWidget, ZoomStepsAndFit) {
  struct Sequence {
    double from;
    bool forward;
    std::vector<double> steps;
  };
  // Above 32 the steps are 32 apart, below it zooming back halves. A value between steps moves on
  // to one going forward (20 to 32) but is halved going back (50 to 25). The ends, 128 and 1/128,
  // repeat. All values are exact in binary, so plain equality works.
  for (const Sequence& s : {Sequence{20, true, {32, 64, 96, 128, 128}},
                            Sequence{128, false, {96, 64, 32, 16, 8}},
                            Sequence{1.0 / 64, false, {1.0 / 128, 1.0 / 128}},
                            Sequence{50, false, {25, 12.5}}}) {
    double scale = s.from;
    for (double expected : s.steps) {
      scale = QCustomPictureWidget::nextZoom(scale, s.forward);
      EXPECT_EQ(scale, expected) << "from " << s.from;
    }
  }
  Picture p(1000, 1000);
  p.show(2000, 1000, 8, 1, [](uint8_t* px, int x, int) { *px = static_cast<uint8_t>(x); });
  const PictureDisplayParam fit = p.widget.displayParam();
  // The fit takes the tighter direction, 1000 / 2000 = 0.5. The image is then 500 high, leaving
  // (1000 - 500) / 2 = 250 above it.
  EXPECT_EQ(fit.scale, 0.5);
  EXPECT_EQ(fit.offsetX, 0);
  EXPECT_EQ(fit.offsetY, 250);
  p.widget.originalSize();
  EXPECT_EQ(p.widget.displayParam().scale, 1.0);
  EXPECT_EQ(p.widget.displayParam().offsetY, 0) << "an image as tall as the widget is not centred";
}

TEST(PictureWidget, GotoPixelStopsAtTheLastColumn) {
  Picture p(200, 100);
  p.show(50, 40, 8, 1, [](uint8_t* px, int, int) { *px = 1; });
  p.widget.maximumImage();
  const QPoint marker = p.widget.overlay()->crosshairPos();
  const double s = p.widget.displayParam().scale;
  // Indexes end at 49 and 39, so the request is held to the last pixel, whose centre (49.5, 39.5)
  // must land under the marker.
  p.widget.gotoPixel(50, 40);
  EXPECT_EQ(p.widget.displayParam().offsetX, marker.x() - 49.5 * s);
  EXPECT_EQ(p.widget.displayParam().offsetY, marker.y() - 39.5 * s);
}

TEST(PictureWidget, RightClickOpensTheMenuAndRightDragPans) {
  Picture p(300, 200);
  QWidget* display = p.widget.displayWidget();
  QTest::mouseClick(display, Qt::RightButton, {}, {50, 50});
  EXPECT_FALSE(p.widget.contextMenu()->isVisible()) << "no image yet";
  p.show(600, 400, 8, 1, [](uint8_t* px, int x, int y) { *px = static_cast<uint8_t>(x ^ y); });
  p.widget.originalSize();
  QTest::mouseClick(display, Qt::RightButton, {}, {50, 50});
  EXPECT_TRUE(p.widget.contextMenu()->isVisible());
  p.widget.contextMenu()->hide();

  const double before = p.widget.displayParam().offsetX;
  QTest::mousePress(display, Qt::RightButton, {}, {100, 100});
  QTest::qWait(200);
  for (const QPoint at : {QPoint(90, 100), QPoint(70, 95)}) {
    // Built by hand so that it carries the held right button, with no button as the cause, as a
    // real move during a drag does.
    QMouseEvent move(QEvent::MouseMove, at, display->mapToGlobal(at), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QApplication::sendEvent(display, &move);
  }
  QTest::mouseRelease(display, Qt::RightButton, {}, {70, 95});
  EXPECT_FALSE(p.widget.contextMenu()->isVisible());
  // From (100, 100) to (70, 95) the image follows the pointer: 30 to the left and 5 up, the
  // vertical offset having been 0.
  EXPECT_EQ(p.widget.displayParam().offsetX, before - 30);
  EXPECT_EQ(p.widget.displayParam().offsetY, -5);

  // A left press moves the marker; a drag there draws the rectangle the clients read.
  p.widget.setOverlayMode(QCustomPicturePattern::Rectangle);
  QTest::mousePress(display, Qt::LeftButton, {}, {20, 20});
  QMouseEvent drag(QEvent::MouseMove, {60, 50}, display->mapToGlobal(QPoint(60, 50)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(display, &drag);
  QTest::mouseRelease(display, Qt::LeftButton, {}, {60, 50});
  QRect roi;
  ASSERT_TRUE(p.widget.roiRect(&roi));
  // The pan left the offset at (-30, -5), so at scale 1 the press at (20, 20) is pixel (50, 25)
  // and the end at (60, 50) is (90, 55).
  EXPECT_EQ(roi, QRect(QPoint(50, 25), QPoint(90, 55)));
}

TEST(PictureWidget, OverlayOverAPicture) {
  Picture p(480, 360);
  p.show(960, 720, 8, 3, [](uint8_t* px, int x, int y) {
    px[0] = static_cast<uint8_t>(x / 4), px[1] = static_cast<uint8_t>(y / 3), px[2] = 128;
  });
  p.widget.setOverlayMode(QCustomPicturePattern::Rectangle);
  PointPattern pattern{1, 200, 150, 200, 180, 40, 30, 50};
  EXPECT_TRUE(p.widget.setPointPattern(pattern));
  // The image is 720 high, so the largest radius is 360, whatever the display's size: 340 passes
  // and 361 is refused.
  EXPECT_TRUE(p.widget.setEffectiveCircle(true, 340));
  EXPECT_FALSE(p.widget.setEffectiveCircle(true, 361));
  p.widget.overlay()->mousePress({60, 40});
  p.widget.overlay()->mouseMove({220, 150});
  EXPECT_TRUE(p.output([](const ImageBuffer& out) { return out.channels == 3; }));
  QTest::qWait(50);
  Save(&p.widget, "picture_viewer.png");

  p.widget.setOverlayMode(QCustomPicturePattern::Line);
  // Drops the rectangle drawn before, so that no shape exists when the empty rulers are checked.
  p.widget.overlay()->mouseDoubleClick();
  // The rulers stand before any line is drawn: grey bands along the top and left.
  p.widget.displayWidget()->repaint();
  const QImage bare = p.widget.displayWidget()->grab().toImage();
  for (const QPoint at : {QPoint(22, 152), QPoint(152, 20)})
    EXPECT_EQ(bare.pixelColor(at), QColor(102, 102, 102)) << at.x() << ", " << at.y();
  p.widget.overlay()->mousePress({100, 200});
  p.widget.overlay()->mouseMove({400, 80});
  p.widget.displayWidget()->repaint();
  Save(&p.widget, "picture_viewer_rulers.png");
  // The rulers' texts, with labels d / scale for d = 0, 100, ..., stay
  // readable over pictures of every depth.
  const struct {
    int depth, significantBits;
  } kDepths[] = {{8, 8}, {16, 12}, {16, 16}};
  for (const auto& d : kDepths) {
    p.widget.setPixelDisplay(-1, d.significantBits, true);
    p.show(960, 720, d.depth, 1, [d](uint8_t* px, int x, int) {
      px[0] = static_cast<uint8_t>(x);
      // Only 16-bit samples have a second byte; at 8 bits px[1] would be the next pixel, and past
      // the row's end for the last one.
      if (d.depth == 16) px[1] = static_cast<uint8_t>(x >> 4);
    });
    EXPECT_TRUE(p.output([](const ImageBuffer& out) { return out.channels == 1; }));
    p.widget.displayWidget()->repaint();
    QStringList texts;
    // The fit scale is 480 / 960 = 0.5, so the expected texts are 0.00, 200.00, 400.00 and 600.00.
    for (int k = 0; k < 4; ++k) texts << QString::asprintf("%.2f", 100 * k / p.widget.displayParam().scale);
    // Adds the bit count to failures reported inside the helper, which tells the two 16-bit passes
    // apart.
    SCOPED_TRACE(d.significantBits);
    ExpectRulersReadable(p.widget.displayWidget()->grab().toImage(), texts);
  }
  Save(&p.widget, "picture_viewer_rulers_16bits.png");
}

TEST(PictureDialogs, TheViewersTwinsKeepTheirValueOrder) {
  QCustomDisplaySetting dialog;
  dialog.setValues(4, 12, false);
  EXPECT_TRUE(dialog.bit8Button()->isChecked());
  PixelDisplayRange r = dialog.values();
  EXPECT_EQ(r.bitShift, 4);
  EXPECT_EQ(r.significantBits, 12);
  EXPECT_FALSE(r.adaptive);
  // Choosing adaptive replaces the fixed shift of 4 by -1, the value that setPixelDisplay is given
  // for adaptive display above.
  dialog.adaptiveButton()->click();
  r = dialog.values();
  EXPECT_EQ(r.bitShift, -1);
  EXPECT_TRUE(r.adaptive);
  EXPECT_FALSE(dialog.bit8Button()->isChecked());

  QCustomPixelSetting position;
  position.setPosition(12, -1);
  EXPECT_EQ(position.position(), QPoint(12, -1));
  position.xEdit()->setText("twelve");
  // Text that is not a number reads as 0, and the other coordinate is kept.
  EXPECT_EQ(position.position(), QPoint(0, -1));
}

}  // namespace

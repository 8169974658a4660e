// The window bases offscreen at 96 dots per inch: metrics, hit codes, title
// buttons, frame painting and the frame duties driven through the window's
// native surface as the window system would deliver the mouse.
#include "qt_app.h"

#include "KitScale.h"
#include "QBaseDialog.h"
#include "QBaseMainWindow.h"
#include "QBaseWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include <tuple>

namespace {

// One application for the whole binary (window_test.cpp and dialog_test.cpp).
::testing::Environment* const app = ::testing::AddGlobalTestEnvironment(new QtApplication);

// Argument-dependent lookup does not reach into an unnamed namespace, so EXPECT_EQ would not find
// this operator; the tests write EXPECT_TRUE(a == b) instead. A field added to KitMetrics has to
// be added to both sides here, or differences in it go unnoticed.
bool operator==(const KitMetrics& a, const KitMetrics& b) {
  return std::tie(a.titleBarHeight, a.titleButtonSize, a.titleIconSize, a.resizeBorderWidth, a.frameRadius) ==
         std::tie(b.titleBarHeight, b.titleButtonSize, b.titleIconSize, b.resizeBorderWidth, b.frameRadius);
}

// Fractions are cut: at 1.25 the bar is 37 (37.5) and the border 7 (7.5). The icon, third in the
// list, is 24 at scale 1 but 20 times the scale above it: 25, 30, 35, 40.
TEST(KitScale, MetricsAtTheFiveScales) {
  const struct {
    double scale;
    KitMetrics metrics;
  } cases[] = {{1.0, {30, 24, 24, 6, 3}},
               {1.25, {37, 30, 25, 7, 3}},
               {1.5, {45, 36, 30, 9, 4}},
               {1.75, {52, 42, 35, 10, 5}},
               {2.0, {60, 48, 40, 12, 6}}};
  for (const auto& c : cases) EXPECT_TRUE(kitMetricsFor(c.scale) == c.metrics) << c.scale;
}

TEST(KitScale, ScaleStepsOfTheLogicalDpi) {
  // The values stand in pairs on both sides of each switch: 105 / 96 = 1.09 still gives 1.0, and
  // 106 / 96 = 1.10 gives 1.25. Below 96 the scale stays at 1.0, and far above it stops at 2.0.
  const struct {
    double dpi, scale;
  } cases[] = {{72, 1.0},   {96, 1.0},   {105, 1.0},   {106, 1.25}, {134, 1.25},
               {135, 1.5},  {153, 1.5},  {154, 1.75},  {172, 1.75}, {173, 2.0}, {400, 2.0}};
  // Exact comparison of doubles works because these quarter steps have exact binary values.
  for (const auto& c : cases) EXPECT_EQ(dpiScaleFor(c.dpi), c.scale) << c.dpi;
}

TEST(KitScale, At96DpiNothingIsScaled) {
  EXPECT_EQ(getDpiScale(), 1.0);
  QBaseTitleBar bar;
  EXPECT_TRUE(kitMetrics() == (KitMetrics{30, 24, 24, 6, 3}));
  EXPECT_EQ(bar.height(), 30);
  EXPECT_EQ(bar.closeButton()->size(), QSize(24, 24));
  EXPECT_EQ(bar.iconLabel()->pixmap(Qt::ReturnByValue).size(), QSize(24, 24));
  QWidget w;
  w.resize(123, 45);
  w.setMinimumSize(11, 7);
  scaleWidgetTree(&w);
  EXPECT_EQ(w.size(), QSize(123, 45));
  EXPECT_EQ(w.minimumSize(), QSize(11, 7));
  // A null pointer and an object that is no widget must both be accepted; the test passes by
  // getting past these calls.
  scaleWidgetTree(nullptr);
  QObject plain;
  scaleWidgetTree(&plain);
}

TEST(KitHitTest, CodesByPositionAndState) {
  const QSize size(200, 100);
  const QRect caption(30, 0, 100, 30);  // 30..129 x 0..29
  // With a border of 6 the left band is x 1 to 5 and the right band x 195 to 199, so 6 and 194
  // miss. Coordinate 0 belongs to no band: (0, 50) gives nothing, while (50, 0) falls through to
  // the caption. An active border wins over the caption at (50, 1); an inactive one leaves that
  // point to the caption.
  const struct {
    int x, y;
    bool active;
    int code;
  } cases[] = {
      {1, 1, true, kHitTopLeft},       {1, 50, true, kHitLeft},         {1, 98, true, kHitBottomLeft},
      {198, 1, true, kHitTopRight},    {198, 50, true, kHitRight},      {199, 99, true, kHitBottomRight},
      {50, 1, true, kHitTop},          {50, 95, true, kHitBottom},      {5, 5, true, kHitTopLeft},
      {6, 50, true, kHitNone},         {194, 50, true, kHitNone},       {195, 50, true, kHitRight},
      {0, 50, true, kHitNone},         {50, 0, true, kHitCaption},      {0, 0, true, kHitNone},
      {30, 10, true, kHitCaption},     {129, 29, true, kHitCaption},    {130, 10, true, kHitNone},
      {50, 30, true, kHitNone},        {1, 50, false, kHitNone},        {50, 1, false, kHitCaption},
      {198, 98, false, kHitNone},      {100, 60, true, kHitNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kitHitTest({c.x, c.y}, size, 6, c.active, caption), c.code) << c.x << "," << c.y << " " << c.active;
}

// A shown window of each base with a content of a known size.
template <class Window>
struct Shown {
  Window window;
  // Uses EXPECT, as the ASSERT macros return from the function and cannot be used in a
  // constructor.
  explicit Shown(QSize content = {300, 200}) {
    window.contentWidget()->resize(content);
    window.contentWidget()->setWindowTitle("Form title");
    window.adjustToContent();
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // In title bar coordinates, which also serve as window coordinates because the bar sits at (0,
  // 0).
  QRect label() const { return window.titleBar()->titleLabel()->geometry(); }
  // The handle exists only once the native window has been created, which showing it in the
  // constructor ensures.
  QWindow* surface() { return window.windowHandle(); }
};

TEST(KitWindow, AdjustToContentSizesTheFrameAndCopiesTheTitle) {
  Shown<QBaseDialog> d;
  // The title bar's 30 pixels are added to the content's height of 200.
  EXPECT_EQ(d.window.size(), QSize(300, 230));
  EXPECT_EQ(d.window.titleBar()->titleLabel()->text(), "Form title");
  EXPECT_EQ(d.window.titleBar()->geometry(), QRect(0, 0, 300, 30));
  // The content then gives up a margin of 3 on the left, right and bottom: 300 - 6 = 294 wide and
  // 230 - 30 - 3 = 197 high.
  EXPECT_EQ(d.window.contentWidget()->geometry(), QRect(3, 30, 294, 197));
}

TEST(KitWindow, HitCodesOfEachBase) {
  Shown<QBaseDialog> dialog;
  Shown<QBaseWidget> widget;
  Shown<QBaseMainWindow> main;
  // The points are for a window of 300 x 230: each border point lies about 2 pixels from its edge.
  const QPoint caption = dialog.label().center(), left(2, 100), bottomRight(298, 228), top(150, 2);
  // A dialog at its default is not resizable: only its title label answers.
  EXPECT_EQ(dialog.window.hitTest(caption), kHitCaption);
  EXPECT_EQ(dialog.window.hitTest(left), kHitNone);
  // With the border inactive, a point 2 pixels below the top edge still belongs to the title
  // label; once the window is resizable, the same point is the top border.
  EXPECT_EQ(dialog.window.hitTest(top), kHitCaption);
  dialog.window.setResizable(true);
  EXPECT_EQ(dialog.window.hitTest(left), kHitLeft);
  auto resizable = [&](auto& s) {
    EXPECT_EQ(s.window.hitTest(left), kHitLeft);
    EXPECT_EQ(s.window.hitTest(bottomRight), kHitBottomRight);
    EXPECT_EQ(s.window.hitTest(top), kHitTop);
    // The logo, a title button and the content are no drag area.
    EXPECT_EQ(s.window.hitTest({10, 15}), kHitNone);
    EXPECT_EQ(s.window.hitTest(s.window.titleBar()->closeButton()->geometry().center()), kHitNone);
    EXPECT_EQ(s.window.hitTest({150, 100}), kHitNone);
  };
  resizable(widget);
  resizable(main);
  main.window.showMaximized();
  (void)QTest::qWaitFor([&] { return main.window.isMaximized(); }, 5000);
  ASSERT_TRUE(main.window.isMaximized());
  // Maximised, the border no longer answers, but the title still does.
  EXPECT_EQ(main.window.hitTest({2, 100}), kHitNone);
  EXPECT_EQ(main.window.hitTest(main.label().center()), kHitCaption);
}

TEST(KitWindow, TitleButtonsFollowTheFlagAndTheState) {
  Shown<QBaseDialog> dialog;
  Shown<QBaseMainWindow> main;
  // The order is minimise, restore, maximise, close. isVisible() is true only when the parents are
  // shown too, hence the wait before the first comparison.
  auto shown = [](QBaseTitleBar* bar) {
    return std::make_tuple(bar->minButton()->isVisible(), bar->normalButton()->isVisible(),
                           bar->maxButton()->isVisible(), bar->closeButton()->isVisible());
  };
  (void)QTest::qWaitFor([&] { return dialog.window.titleBar()->closeButton()->isVisible() && main.window.titleBar()->closeButton()->isVisible(); }, 5000);
  EXPECT_EQ(shown(dialog.window.titleBar()), std::make_tuple(false, false, false, true));
  EXPECT_EQ(shown(main.window.titleBar()), std::make_tuple(true, false, true, true));
  main.window.showMaximized();
  // Called directly, so that the check does not depend on when the state change is handled.
  main.window.updateTitleButtons();
  EXPECT_EQ(shown(main.window.titleBar()), std::make_tuple(true, true, false, true));
  dialog.window.setMinMaxButtonsVisible(true);
  EXPECT_EQ(shown(dialog.window.titleBar()), std::make_tuple(true, false, true, true));
  // The flag outranks the state: the window is still maximised, yet its restore button goes as
  // well.
  main.window.setMinMaxButtonsVisible(false);
  EXPECT_EQ(shown(main.window.titleBar()), std::make_tuple(false, false, false, true));
}

TEST(KitWindow, PaintsARoundedFrameInTheTitleBarColour) {
  Shown<QBaseWidget> w;
  w.window.setTitleBarColor(10, 200, 30);
  QImage normal = w.window.grab().toImage();
  // qRgb has full alpha, so the comparisons also require the frame to be opaque.
  const QRgb frame = qRgb(10, 200, 30);
  // The content row's margins show the frame on the left, right and bottom.
  EXPECT_EQ(normal.pixel(1, 100), frame);
  EXPECT_EQ(normal.pixel(298, 100), frame);
  EXPECT_EQ(normal.pixel(150, 228), frame);
  EXPECT_EQ(normal.pixel(150, 10), frame);
  // The bottom left pixel of the 230 rows lies outside the rounded corner and stays transparent.
  EXPECT_EQ(qAlpha(normal.pixel(0, 229)), 0);
  w.window.showMaximized();
  QTest::qWait(10);
  QImage maximized = w.window.grab().toImage();
  const int h = maximized.height();
  // Maximised, the same corner is square and filled with the frame colour.
  EXPECT_EQ(maximized.pixel(0, h - 1), frame);
  // The title bar keeps its rounded corners over the square frame.
  EXPECT_EQ(maximized.pixel(0, 0), frame);
}

TEST(KitWindow, RestoringAWorkAreaSizedWindowInsetsItsEdges) {
  QBaseWidget w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Showing the window limits it to the work area, which is exactly the size the next step gives
  // it.
  EXPECT_EQ(w.maximumSize(), area.size());
  w.setGeometry(QRect(area.topLeft(), area.size()));
  w.slotBtnNormal();
  // The left and top edges move in by the border width of 6 while the right and bottom edges stay:
  // a work area of 800 x 800 at (0, 0) would give 794 x 794 at (6, 6).
  EXPECT_EQ(w.geometry(), QRect(area.left() + 6, area.top() + 6, area.width() - 6, area.height() - 6));
  w.setGeometry(100, 100, 300, 200);
  w.slotBtnNormal();
  // A window that does not have the work area's size keeps its geometry.
  EXPECT_EQ(w.geometry(), QRect(100, 100, 300, 200));
}

// Maximised from its title bar's button and restored from the other, a main
// window comes back to the geometry it had, not the work area's.
TEST(KitWindow, RestoringAMaximisedWindowGivesBackItsNormalGeometry) {
  Shown<QBaseMainWindow> main;
  main.window.setGeometry(120, 90, 400, 300);
  QTest::qWait(10);
  // Read back after events have run, so the later comparison uses the geometry the window really
  // got.
  const QRect normal = main.window.geometry();
  QTest::mouseClick(main.window.titleBar()->maxButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.window.isMaximized(); }, 5000));
  // Brings the restore button up now, as the next click needs it visible.
  main.window.updateTitleButtons();
  ASSERT_TRUE(main.window.titleBar()->normalButton()->isVisible());
  QTest::mouseClick(main.window.titleBar()->normalButton(), Qt::LeftButton);
  // Checked without waiting: the click itself has to do the restoring.
  EXPECT_FALSE(main.window.isMaximized());
  EXPECT_EQ(main.window.geometry(), normal);
}

// The mouse as the window system delivers it to the window's surface.
void press(QWindow* s, QPoint p) { QTest::mousePress(s, Qt::LeftButton, {}, p); }
// Sends a move with the left button held down, as in a drag. sendEvent returns only after the
// window has handled it, so the effect can be checked at once. The global position is worked out
// from where the surface is at this moment, so it matters that an earlier move has already shifted
// the window.
void moveTo(QWindow* s, QPoint p) {
  QMouseEvent e(QEvent::MouseMove, p, s->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
  QGuiApplication::sendEvent(s, &e);
}

TEST(KitWindow, TheTitleMovesAndTheBorderResizes) {
  Shown<QBaseWidget> w;
  w.window.move(100, 100);
  QTest::qWait(10);
  const QPoint at = w.label().center();
  press(w.surface(), at);
  // Dragging by (20, 10) takes the window from (100, 100) to (120, 110).
  moveTo(w.surface(), at + QPoint(20, 10));
  // The window follows the pointer, which so stays over the same local point.
  QTest::mouseRelease(w.surface(), Qt::LeftButton, {}, at);
  EXPECT_EQ(w.window.pos(), QPoint(120, 110));
  const QSize before = w.window.size();
  // Hovering the border shows the resize cursor; the content gets its own back.
  QTest::mouseMove(w.surface(), {298, 100});
  EXPECT_EQ(w.window.cursor().shape(), Qt::SizeHorCursor);
  QTest::mouseMove(w.surface(), {150, 100});
  EXPECT_EQ(w.window.cursor().shape(), Qt::ArrowCursor);
  press(w.surface(), {298, 100});
  // From 298 to 338 the right edge follows by 40 pixels; height and position must stay.
  moveTo(w.surface(), {338, 100});
  QTest::mouseRelease(w.surface(), Qt::LeftButton, {}, {338, 100});
  EXPECT_EQ(w.window.size(), before + QSize(40, 0));
  EXPECT_EQ(w.window.pos(), QPoint(120, 110));
  // A press in the content reaches the content, and moves nothing.
  press(w.surface(), {150, 100});
  moveTo(w.surface(), {170, 120});
  QTest::mouseRelease(w.surface(), Qt::LeftButton, {}, {170, 120});
  EXPECT_EQ(w.window.pos(), QPoint(120, 110));
}

TEST(KitWindow, DoubleClickOnTheTitleTogglesMaximisedWhenResizable) {
  Shown<QBaseWidget> w;
  const QPoint at = w.label().center();
  QTest::mouseDClick(w.surface(), Qt::LeftButton, {}, at);
  (void)QTest::qWaitFor([&] { return w.window.isMaximized(); }, 5000);
  EXPECT_TRUE(w.window.isMaximized());
  // The label is looked up again because its geometry changes with the maximised width.
  QTest::mouseDClick(w.surface(), Qt::LeftButton, {}, w.label().center());
  (void)QTest::qWaitFor([&] { return !w.window.isMaximized(); }, 5000);
  EXPECT_FALSE(w.window.isMaximized());
  Shown<QBaseDialog> d;
  QTest::mouseDClick(d.surface(), Qt::LeftButton, {}, d.label().center());
  // Gives an unwanted maximise time to arrive before the check that nothing happened.
  QTest::qWait(10);
  EXPECT_FALSE(d.window.isMaximized());
}

// One dialog object runs three times, so each run also shows that the one before left it usable.
// Each action runs inside exec(), through whileModal.
TEST(KitWindow, CloseButtonRejectsADialogAndAFormEndsTheFrame) {
  QBaseDialog d;
  auto* ok = new QPushButton("OK", d.contentWidget());
  // Accepts the content, not the frame; the frame has to notice and end its own loop with the same
  // result.
  QObject::connect(ok, &QPushButton::clicked, d.contentWidget(), &QDialog::accept);
  d.adjustToContent();
  int result = whileModal<QBaseDialog>([&] { return d.exec(); },
                                       [](QBaseDialog* d) { QTest::mouseClick(d->titleBar()->closeButton(), Qt::LeftButton); });
  EXPECT_EQ(result, QDialog::Rejected);
  // The content's own accept ends the frame, and the next run shows the content again.
  result = whileModal<QBaseDialog>([&] { return d.exec(); }, [ok](QBaseDialog* d) {
    EXPECT_TRUE(d->contentWidget()->isVisible());
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  result = whileModal<QBaseDialog>([&] { return d.exec(); }, [](QBaseDialog* d) {
    EXPECT_TRUE(d->contentWidget()->isVisible());
    // The key goes to the widget with the focus, or to the frame when nothing has it. Either way
    // the run must end as rejected.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Escape);
  });
  EXPECT_EQ(result, QDialog::Rejected);
}

}  // namespace

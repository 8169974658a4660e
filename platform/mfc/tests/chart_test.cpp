// The chart control: axes with ranges and fixed ticks, a line and a bar series,
// zoom by a dragged rectangle and undo, the cross-hair cursor's values.
#include <mfc/chart.h>
#include <mfc/mfc.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <qcustomplot.h>

namespace {
using namespace mfc;

// Keeps a call count beside the last position, so a test can tell a single notification from
// repeated ones.
class Listener : public CChartCursorListener {
 public:
  void OnCursorMoved(CChartCursor*, double x, double y) override { ++calls; lastX = x; lastY = y; }
  int calls = 0;
  double lastX = 0, lastY = 0;
};

// Each test gets its own window and chart with known ranges, 0 to 100 across and 0 to 1 up, so
// expected pixels and values can be worked out from the data.
class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before any widget is created, so this comes first.
    EnsureApplication();
    // A fatal failure here ends SetUp, and gtest then skips the test body, so tests can use the
    // pointers unchecked.
    ASSERT_TRUE(top.CreateEx(0, nullptr, "chart", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 320), nullptr, 0));
    ASSERT_TRUE(chart.Create(&top, CRect(10, 10, 410, 310), 1365));
    bottom = chart.CreateStandardAxis(CChartCtrl::BottomAxis);
    left = chart.CreateStandardAxis(CChartCtrl::LeftAxis);
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(left, nullptr);
    bottom->SetMinMax(0, 100);
    bottom->SetTickIncrement(false, 25);
    left->SetMinMax(0, 1);
    left->GetLabel()->SetText("Saturation Level(%)");
    line = chart.CreateLineSerie();
    line->SetColor(RGB(255, 0, 0));
    line->SetWidth(2);
    bars = chart.CreateBarSerie();
    bars->SetColor(RGB(0, 0, 255));
    bars->SetBarWidth(6);
    // Gives 21 points per series. The line rises from (0, 0) to (100, 1), while every bar stops at
    // 0.25, so the two can be sampled separately at larger x.
    for (int i = 0; i <= 100; i += 5) {
      line->AddPoint(i, i / 100.0);
      bars->AddPoint(i, 0.25);
    }
    PumpMessages();
  }
  // Delivers the event synchronously, so its effects can be checked right after the call. The
  // position is in plot widget coordinates. A move names no changed button, and the buttons
  // argument tells which ones are held: left during a drag, none on release.
  void Send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, chart.Plot()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(chart.Plot(), &e);
  }
  // Declared before the chart so that it is destroyed after it, as the chart's window is its
  // child.
  CWnd top;
  CChartCtrl chart;
  CChartStandardAxis* bottom = nullptr;
  CChartStandardAxis* left = nullptr;
  CChartLineSerie* line = nullptr;
  CChartBarSerie* bars = nullptr;
};

TEST_F(ChartTest, TwoSeriesOnTheAxesAreDrawn) {
  EXPECT_EQ(chart.GetSeriesCount(), 2u);
  EXPECT_EQ(line->GetPointsCount(), 21u);
  EXPECT_DOUBLE_EQ(line->GetYPointValue(20), 1.0);
  EXPECT_EQ(chart.GetSerie(bars->GetSerieId()), bars);
  EXPECT_EQ(bottom->GetTickIncrement(), 25);
  EXPECT_EQ(left->GetLabel()->GetText(), "Saturation Level(%)");
  double lo, hi;
  bottom->GetMinMax(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  // The axes map values to pixels inside the control, left to right and bottom up.
  long x0 = bottom->ValueToScreen(0), x1 = bottom->ValueToScreen(100);
  // Pixel rows count downward, so value 0 has the larger coordinate.
  long y0 = left->ValueToScreen(0), y1 = left->ValueToScreen(1);
  EXPECT_LT(x0, x1);
  EXPECT_GT(y0, y1);
  EXPECT_NEAR(bottom->ScreenToValue((x0 + x1) / 2), 50, 1);

  QImage shot = chart.Plot()->grab().toImage();
  const char* bin = std::getenv("VORN_BINARY_DIR");
  // The screenshot is written below this directory, so the test stops here when the variable is
  // unset.
  ASSERT_NE(bin, nullptr);
  QDir().mkpath(QString(bin) + "/screenshots/mfc");
  shot.save(QString(bin) + "/screenshots/mfc/chart.png");
  // A bar at x = 50 (height 0.25) and the red line at its end (100, 1.0).
  QColor bar = shot.pixelColor(bottom->ValueToScreen(50), left->ValueToScreen(0.1));
  // At x = 50 the sample at 0.1 lies inside the bar, well below the line at 0.5.
  EXPECT_EQ(bar.blue(), 255);
  EXPECT_LT(bar.red(), 60);
  // The line passes through (90, 0.9), far above the bars, so red here can only come from the
  // line.
  QColor red = shot.pixelColor(bottom->ValueToScreen(90), left->ValueToScreen(0.9));
  EXPECT_EQ(red.red(), 255);
  EXPECT_LT(red.green(), 60);

  // Clearing one series leaves the other.
  line->ClearSerie();
  EXPECT_EQ(line->GetPointsCount(), 0u);
  // Clearing removed only the points; the series still counts until it is removed by its id.
  chart.RemoveSerie(line->GetSerieId());
  EXPECT_EQ(chart.GetSeriesCount(), 1u);
  chart.RemoveAllSeries();
  EXPECT_EQ(chart.GetSeriesCount(), 0u);
}

TEST_F(ChartTest, FixedIncrementKeepsItsStepAndBoundsTheTicks) {
  struct Case {
    double increment, maximum, step;  // the step the ticks take
  };
  // A range of 900 keeps its step of 1. For 50000000 the step widens to 50000, which leaves 1000
  // intervals instead of fifty million.
  for (const Case& c : {Case{25, 100, 25}, Case{1, 900, 1}, Case{1, 50000000, 50000}}) {
    bottom->SetTickIncrement(false, c.increment);
    bottom->SetMinMax(0, c.maximum);
    // The tick vector is rebuilt during a replot, so without this the previous case's ticks would
    // be read.
    chart.Plot()->replot(QCustomPlot::rpImmediateRefresh);
    const QVector<double> ticks = chart.Plot()->xAxis->tickVector();
    ASSERT_GE(ticks.size(), 2) << c.maximum;
    EXPECT_DOUBLE_EQ(ticks[1] - ticks[0], c.step) << c.maximum;
  }
}

TEST_F(ChartTest, DraggedRectangleZoomsAndUndoRestores) {
  chart.SetZoomEnabled(true);
  // The drag runs from the top left corner to the bottom right, so the vertical values go from 0.8
  // down to 0.2, yet the axis must end up with its minimum below its maximum.
  QPoint from(bottom->ValueToScreen(20), left->ValueToScreen(0.8));
  QPoint to(bottom->ValueToScreen(60), left->ValueToScreen(0.2));
  Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  Send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  Send(QEvent::MouseMove, to, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  double lo, hi;
  bottom->GetMinMax(lo, hi);
  // Corners are rounded to whole pixels. The chart is 400 pixels wide, so one pixel is at least a
  // quarter of a unit here and an exact match cannot be expected.
  EXPECT_NEAR(lo, 20, 1);
  EXPECT_NEAR(hi, 60, 1);
  left->GetMinMax(lo, hi);
  EXPECT_NEAR(lo, 0.2, 0.02);
  EXPECT_NEAR(hi, 0.8, 0.02);
  chart.UndoPanZoom();
  bottom->GetMinMax(lo, hi);
  // Undo must bring back the stored range itself, so this comparison is exact.
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
}

TEST_F(ChartTest, CursorReportsTheValuesUnderTheMouse) {
  Listener listener;
  CChartCrossHairCursor* cursor = chart.CreateCrossHairCursor();
  ASSERT_NE(cursor, nullptr);
  cursor->RegisterListener(&listener);
  QPoint at(bottom->ValueToScreen(40), left->ValueToScreen(0.5));
  // No button is held, so this is a plain hover and not a drag.
  Send(QEvent::MouseMove, at, Qt::NoButton);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_NEAR(listener.lastX, 40, 0.5);
  EXPECT_NEAR(listener.lastY, 0.5, 0.01);
  EXPECT_NEAR(cursor->GetX(), 40, 0.5);
}

TEST_F(ChartTest, AutomaticAxisFollowsThePoints) {
  // Both series must be emptied, or the fixture's points would stretch the left axis down to 0
  // instead of 3.
  line->ClearSerie();
  bars->ClearSerie();
  line->AddPoint(-5, 3);
  line->AddPoint(250, 7);
  bottom->SetAutomatic(true);
  left->SetAutomatic(true);
  double lo, hi;
  bottom->GetMinMax(lo, hi);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 250);
  left->GetMinMax(lo, hi);
  EXPECT_EQ(lo, 3);
  EXPECT_EQ(hi, 7);
}

TEST(ChartBinding, AChartBoundToAnExistingWindowDrawsInIt) {
  EnsureApplication();
  CWnd top, place;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "bound", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  ASSERT_TRUE(place.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &top, 1295));
  CChartCtrl chart;
  // The handle is detached from place first and then attached to the chart, so the two objects
  // never hold it together.
  ASSERT_TRUE(chart.SubclassWindow(place.UnsubclassWindow()));
  CChartStandardAxis* bottom = chart.CreateStandardAxis(CChartCtrl::BottomAxis);
  ASSERT_NE(bottom, nullptr);
  bottom->SetMinMax(0, 10);
  ASSERT_NE(chart.Plot(), nullptr);
  // The plot must take its size from the existing window, as no rectangle is passed to the chart.
  EXPECT_EQ(chart.Plot()->parentWidget()->size(), QSize(300, 200));
  EXPECT_EQ(chart.Plot()->size(), QSize(300, 200));
  // The chart holds the window now, so it destroys it, while the parent still exists.
  chart.DestroyWindow();
}

}  // namespace

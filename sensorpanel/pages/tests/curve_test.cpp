// The curve control driven by mouse and key messages on the offscreen
// platform: points are hit, added, dragged and deleted as the user would, and
// the table it lays through them is what the LUT pages write.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include "MolbCurve.h"
#include "page_data.h"

namespace sensorpanel::test {
namespace {

// Keeps the points the curve posts.
class COwner : public CWnd {
 public:
  std::vector<std::pair<int, int>> posted;

 protected:
  afx_msg LRESULT OnPoint(WPARAM w, LPARAM l) {
    posted.emplace_back(static_cast<int>(w), static_cast<int>(l));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COwner, CWnd)
ON_MESSAGE(WM_CURVE_POINT, OnPoint)
END_MESSAGE_MAP()

struct CurveTest : ::testing::Test {
  static void SetUpTestSuite() { mfc::EnsureApplication(); }
  void SetUp() override {
    ASSERT_TRUE(
        parent.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 320), nullptr, 0));
    ASSERT_TRUE(
        curve.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 400, 300), &parent, 1985));
    curve.m_nMaxX = curve.m_nMaxY = 1024;
    curve.Reset(0);
    curve.UpdateWindow();  // the plot area is known after the first paint
    PumpMessages();
  }
  void TearDown() override {
    curve.DestroyWindow();
    parent.DestroyWindow();
  }
  CPoint At(int vx, int vy) const { return curve.ValueToPixel(vx, vy); }
  void Mouse(UINT message, CPoint p) {
    curve.SendMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y));
  }
  void Press(CPoint p) { Mouse(WM_LBUTTONDOWN, p); }
  void Release(CPoint p) { Mouse(WM_LBUTTONUP, p); }
  COwner parent;
  CMolbCurve curve;
};

TEST_F(CurveTest, ResetGivesTheIdentityAndTwoEndPoints) {
  ASSERT_EQ(curve.m_table.size(), 1024u);
  EXPECT_EQ(curve.m_table[1023], QPoint(1023, 1023));
  EXPECT_EQ(curve.m_points, (std::vector<QPoint>{{0, 0}, {1023, 1023}}));
  ASSERT_FALSE(curve.PlotArea().IsRectEmpty());
  curve.Reset(1);
  EXPECT_TRUE(curve.m_table.empty());
  EXPECT_TRUE(curve.m_points.empty());
}

TEST_F(CurveTest, ClicksNearTheCurveAddPointsUpToTen) {
  // Far from the curve: nothing; on it: a point between the two ends.
  Press(At(500, 900));
  Release(At(500, 900));
  EXPECT_EQ(curve.m_points.size(), 2u);
  for (int k = 1; k <= 9; ++k) {
    const CPoint p = At(k * 100, k * 100);
    Press(p);
    Release(p);
  }
  EXPECT_EQ(curve.m_points.size(), 10u);  // the tenth click found ten already
  for (size_t i = 1; i < curve.m_points.size(); ++i)
    EXPECT_GT(curve.m_points[i].x(), curve.m_points[i - 1].x());
}

TEST_F(CurveTest, DeleteRemovesMiddlePointsOnly) {
  const CPoint mid = At(512, 512);
  Press(mid);
  Release(mid);
  ASSERT_EQ(curve.m_points.size(), 3u);
  Press(At(0, 0));  // the first point: Delete only clears the selection
  Release(At(0, 0));
  curve.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(curve.m_points.size(), 3u);
  EXPECT_EQ(curve.SelectedPoint(), -1);
  Press(mid);
  Release(mid);
  ASSERT_EQ(curve.SelectedPoint(), 1);
  curve.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(curve.m_points.size(), 2u);
}

TEST_F(CurveTest, AMiddlePointDraggedOntoANeighbourLeavesUntilItComesBack) {
  const CPoint mid = At(512, 512);
  Press(mid);
  Mouse(WM_MOUSEMOVE, At(1020, 600));  // within 10 inputs of the last point
  EXPECT_EQ(curve.m_points.size(), 2u);
  Mouse(WM_MOUSEMOVE, At(700, 600));  // back inside: put back at its place
  ASSERT_EQ(curve.m_points.size(), 3u);
  EXPECT_NEAR(curve.m_points[1].x(), 700, 4);
  Mouse(WM_MOUSEMOVE, At(5, 600));
  Release(At(5, 600));  // released while out: deleted
  EXPECT_EQ(curve.m_points.size(), 2u);
}

// A key pressed in the middle of a drag ends the drag: the moves and the
// release after it leave the points where the key found them.
TEST_F(CurveTest, AKeyDuringADragEndsTheDrag) {
  QWidget* widget = curve.GetClientWidget();
  QWindow* window = widget->window()->windowHandle();
  ASSERT_NE(window, nullptr);
  auto local = [&](CPoint p) { return widget->mapTo(widget->window(), QPoint(p.x, p.y)); };
  const CPoint mid = At(512, 512);
  Press(mid);
  Release(mid);
  ASSERT_EQ(curve.m_points.size(), 3u);
  for (const CPoint grab : {At(0, 0), mid, At(1023, 1023)}) {
    SCOPED_TRACE(grab.x);
    const std::vector<QPoint> before = curve.m_points;
    QTest::mousePress(window, Qt::LeftButton, {}, local(grab));
    QTest::mouseMove(window, local(At(300, 700)));
    PumpMessages();
    QTest::keyClick(window, Qt::Key_Delete);
    PumpMessages();
    const std::vector<QPoint> keyed = curve.m_points;
    EXPECT_EQ(curve.SelectedPoint(), -1);
    QTest::mouseMove(window, local(At(600, 100)));
    QTest::mouseRelease(window, Qt::LeftButton, {}, local(At(600, 100)));
    PumpMessages();
    EXPECT_EQ(curve.m_points, keyed);
    ASSERT_GE(curve.m_points.size(), 2u);
    EXPECT_LE(curve.m_points.size(), before.size());
  }
}

TEST_F(CurveTest, TablesFollowThePoints) {
  // Two points: a line that reaches the last output one entry early.
  curve.m_nMaxX = curve.m_nMaxY = 4096;
  curve.Reset(0);
  Press(At(4095, 4095));
  Release(At(4095, 4095));
  EXPECT_EQ(curve.m_table[4094].y(), 4095);
  EXPECT_EQ(curve.m_table[4095].y(), 4095);
  // A spline pulled above the range is clamped to its top.
  Press(At(2048, 2048));
  Mouse(WM_MOUSEMOVE, At(2048, 4095));
  Release(At(2048, 4095));
  int top = 0;
  for (const QPoint& p : curve.m_table) top = std::max(top, p.y());
  EXPECT_EQ(top, 4095);
}

TEST_F(CurveTest, ThePointerReportsItsValueOncePerChange) {
  PumpMessages();
  parent.posted.clear();
  const CPoint p = At(300, 700);
  curve.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  curve.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  curve.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-50, -50));
  PumpMessages();
  ASSERT_EQ(parent.posted.size(), 2u);
  EXPECT_NEAR(parent.posted[0].first, 300, 4);
  EXPECT_EQ(parent.posted[1], std::make_pair(-1, -1));
}

// Both outputs are 0 unless the text is exactly two parts around one separator.
TEST(PageData, SplitIntPairSetsBothOutputs) {
  struct Case {
    const char* text;
    const char* separator;
    bool split;
    IntPair out;
  };
  const Case cases[] = {{"3,4", ",", true, {3, 4}},  {"3,4,5", ",", false, {0, 0}}, {"", ",", false, {0, 0}},
                        {"3,4", "", false, {0, 0}},  {"34", ",", false, {0, 0}},    {" -7x,12", ",", true, {-7, 12}}};
  for (const Case& c : cases) {
    IntPair out{99, 99};
    EXPECT_EQ(SplitIntPair(c.text, c.separator, &out), c.split) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
}

TEST(PageData, RepliesAndTables) {
  EXPECT_EQ(ParseFfcReply("10,20\r30,40\r>Ok\r"), (std::vector<IntPair>{{10, 20}, {30, 40}}));
  EXPECT_EQ(ParseFfcReply("RFFP\r5,-6\r>Ok\r"), (std::vector<IntPair>{{5, -6}}));
  EXPECT_EQ(ParseFfcReply("1,2,3\r5,\r12,OK\r7,8"), (std::vector<IntPair>{{5, 0}}));
  EXPECT_EQ(ParseLutReply("0,0\r1,1\r>Ok\r"), (std::vector<IntPair>{{0, 0}, {1, 1}}));
  EXPECT_EQ(ParseBadPixelReply("bp=12,34\rbp=7\rbp=1,2,3\rbp=5,6\r>Ok\r"),
            (std::vector<IntPair>{{12, 34}, {5, 6}}));
  EXPECT_TRUE(ParseBadPixelReply("bp=1,2").empty());
  struct Reading {
    const char* reply;
    bool humidity;
    std::optional<double> value;
  };
  const Reading readings[] = {
      {"TEMP=25.456\r>Ok\r", false, 25.456},
      {"T1:20,T2: 31.5\r>Ok\r", false, 31.5},
      {"25.4\r>Ok\r", false, {}},
      {"TEMP=\r", false, {}},
      {"45.5%\r>Ok\r", true, 45.5},
      {"HMDT=50", true, {}},
  };
  for (const Reading& r : readings)
    EXPECT_EQ(ParseTecReading(r.reply, r.humidity), r.value) << r.reply;
  const std::vector<IntPair> gamma1 = GammaTable(16384, 1.0), gamma0 = GammaTable(1024, 0.0);
  EXPECT_EQ(gamma1.size(), 16384u);
  EXPECT_EQ(gamma1[16383], IntPair(16383, 16383));
  // Gamma 0: every output is N, the last entry's too.
  ASSERT_EQ(gamma0.size(), 1024u);
  EXPECT_EQ(gamma0[0], IntPair(0, 1024));
  EXPECT_EQ(gamma0[1023], IntPair(1023, 1024));
  std::vector<IntPair> identity;
  for (int i = 0; i < 4096; ++i) identity.emplace_back(i, i);
  EXPECT_EQ(LutBlockCommand(26, identity),
            "WRLT=1a,1a0,1a1,1a2,1a3,1a4,1a5,1a6,1a7,1a8,1a9,1aa,1ab,1ac,1ad,1ae,1af");
  std::vector<BadPixel> list{{5, 2}, {3, 9}, {5, 1}};
  SortBadPixels(&list, BadPixelOrder::Column, false);
  EXPECT_EQ(list[0].nRow, 2);
  EXPECT_EQ(list[2].nColumn, 3);
  SortBadPixels(&list, BadPixelOrder::Row, true);
  EXPECT_EQ(list[0].nRow, 1);
}

}  // namespace
}  // namespace sensorpanel::test

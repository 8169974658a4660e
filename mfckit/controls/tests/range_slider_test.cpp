// The range slider: key steps, arrows, thumb and interval drags, clamping, the
// inverted mode and its drawing through the memory DC.
#include <gtest/gtest.h>
#include <mfckit/controls/RangeSlider.h>

#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum : UINT { kParentDlg = 7300, kSliderId = 7301 };

// Records the slider's messages.
struct Parent : CDialog {
  Parent() : CDialog(kParentDlg) {}
  std::vector<int> got;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == RangeSliderMessage()) {
      got.push_back(static_cast<int>(wParam));
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

// A track of 200 pixels: the client is 200 + 2 x arrow width + 20 wide.
class RangeSliderTest : public ::testing::Test {
 protected:
  // The template must be registered before Create looks it up by id. The closing Paint is needed
  // because the slider works out its track length while painting.
  void SetUp() override {
    EnsureApplication();
    SetScreenDpi(96);
    DialogTemplate t;
    t.cx = 200;
    t.cy = 60;
    RegisterDialog(kParentDlg, t);
    ASSERT_TRUE(parent.Create(kParentDlg));
    parent.ShowWindow(SW_SHOW);
    // 240 pixels hold two arrows of 10, two thumbs of 10 and the 200-pixel track.
    ASSERT_TRUE(slider.Create(CRangeSlider::kClassName, "", WS_CHILD | WS_VISIBLE,
                              CRect(0, 0, 240, 20), &parent, kSliderId));
    Paint();
  }
  // QWidget::grab renders at once, without waiting for the event loop, so the track length and
  // thumb rectangles are up to date when this returns.
  void Paint() {
    slider.Invalidate();
    shot = slider.GetClientWidget()->grab().toImage();
  }
  // Writes the members directly, so a test can start from values outside min..max. The repaint
  // moves the thumb rectangles, which tests read to aim their clicks.
  void Set(int min, int max, int left, int right) {
    slider.m_nMin = min, slider.m_nMax = max, slider.m_nLeft = left, slider.m_nRight = right;
    Paint();
    parent.got.clear();
  }
  void Mouse(UINT message, UINT flags, CPoint p) {
    slider.SendMessage(message, flags, MAKELPARAM(p.x, p.y));
  }
  std::pair<int, int> Interval() const { return {slider.m_nLeft, slider.m_nRight}; }
  Parent parent;
  CRangeSlider slider;
  QImage shot;
};

TEST_F(RangeSliderTest, ArrowKeysStepByTrackPixels) {
  struct Case {
    const char* what;
    int min, max, left, right, direction;
    bool shift;
    int wantLeft, wantRight, wantWhich;
  };
  // The step is the range divided by the 200 track pixels: 400 / 200 = 2, so 20..60 becomes
  // 22..62. A range of 100 gives 0.5, which is lost in the whole-number result. A step that takes
  // one end out of the range is refused for both: from 0..60 the right value does not drop to 58.
  const Case cases[] = {
      {"two values a pixel: both move", 0, 400, 20, 60, +1, false, 22, 62, 2},
      {"shift moves only the right value", 0, 400, 22, 62, +1, true, 22, 64, 0},
      {"left key", 0, 400, 20, 60, -1, false, 18, 58, 2},
      {"half a value a pixel: truncation keeps the values", 0, 100, 20, 60, +1, false, 20, 60, 2},
      {"at min the step is refused but still reported", 0, 400, 0, 60, -1, false, 0, 60, 2},
      {"at max the step is refused", 0, 400, 100, 400, +1, false, 100, 400, 2},
  };
  for (const Case& c : cases) {
    const auto step =
        CRangeSlider::StepByKey(c.min, c.max, 200, c.left, c.right, c.direction, c.shift);
    // A refused step still counts as moved, which lets it be reported.
    EXPECT_TRUE(step.moved) << c.what;
    EXPECT_EQ(std::make_pair(step.left, step.right), std::make_pair(c.wantLeft, c.wantRight))
        << c.what;
    EXPECT_EQ(step.which, c.wantWhich) << c.what;
  }
  // An empty range or a track without pixels gives no step at all.
  EXPECT_FALSE(CRangeSlider::StepByKey(5, 5, 200, 5, 5, +1, false).moved);
  EXPECT_FALSE(CRangeSlider::StepByKey(0, 100, 0, 5, 50, +1, false).moved);

  // Through the window: the track length comes from the last paint.
  EXPECT_EQ(slider.m_nTrackLen, 200);
  Set(0, 400, 20, 60);
  slider.SendMessage(WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(Interval(), std::make_pair(22, 62));
  EXPECT_EQ(parent.got, std::vector<int>{2});
  slider.SendMessage(WM_KEYDOWN, VK_UP);  // not an arrow of a horizontal slider
  EXPECT_EQ(Interval(), std::make_pair(22, 62));
  // DLGC_WANTARROWS makes a dialog leave the arrow keys to the slider instead of moving the focus.
  EXPECT_EQ(slider.SendMessage(WM_GETDLGCODE), static_cast<LRESULT>(DLGC_WANTARROWS));
}

TEST_F(RangeSliderTest, EndArrowsStepAndStopAtTheRange) {
  Set(0, 100, 0, 50);
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, slider.m_rcLeftArrow.CenterPoint());
  Mouse(WM_LBUTTONUP, 0, slider.m_rcLeftArrow.CenterPoint());
  EXPECT_EQ(Interval(), std::make_pair(0, 50));
  EXPECT_EQ(parent.got, std::vector<int>{0});  // still reported at min
  Set(0, 100, 10, 99);
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, slider.m_rcRightArrow.CenterPoint());
  EXPECT_EQ(slider.m_nTrackMode, CRangeSlider::kRightArrow);
  // No release comes between the presses: the step happens on the press itself, and both codes
  // have arrived before WM_LBUTTONUP is sent.
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, slider.m_rcRightArrow.CenterPoint());
  EXPECT_EQ(Interval(), std::make_pair(10, 100));
  EXPECT_EQ(parent.got, (std::vector<int>{1, 0}));  // the second step changed nothing
  Mouse(WM_LBUTTONUP, 0, slider.m_rcRightArrow.CenterPoint());
  EXPECT_FALSE(slider.m_bTracking);
}

TEST_F(RangeSliderTest, DraggingThumbsAndTheInterval) {
  // min 0, max 200 over 200 pixels: one value a pixel.
  Set(0, 200, 50, 100);
  CPoint grab = slider.m_rcLeftThumb.CenterPoint();
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, grab);
  EXPECT_EQ(slider.m_nTrackMode, CRangeSlider::kLeftThumb);
  Mouse(WM_MOUSEMOVE, MK_LBUTTON, CPoint(grab.x + 20, grab.y));
  EXPECT_EQ(Interval(), std::make_pair(70, 100));
  Mouse(WM_MOUSEMOVE, MK_LBUTTON, CPoint(grab.x + 200, grab.y));  // not past the right value
  EXPECT_EQ(Interval(), std::make_pair(100, 100));
  Mouse(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, CPoint(grab.x, grab.y));  // another key held: no drag
  EXPECT_EQ(Interval(), std::make_pair(100, 100));
  Mouse(WM_LBUTTONUP, 0, grab);
  // One code for each of the two moves that dragged; the press, the move with Shift and the
  // release report nothing.
  EXPECT_EQ(parent.got, (std::vector<int>{0, 0}));

  Set(0, 200, 50, 100);
  grab = slider.m_rcRightThumb.CenterPoint();
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, grab);
  Mouse(WM_MOUSEMOVE, MK_LBUTTON, CPoint(grab.x - 30, grab.y));
  EXPECT_EQ(Interval(), std::make_pair(50, 70));
  Mouse(WM_LBUTTONUP, 0, grab);

  // The interval keeps its width against max.
  Set(0, 200, 50, 100);
  grab = CPoint((slider.m_rcLeftThumb.right + slider.m_rcRightThumb.left) / 2, 10);
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, grab);
  EXPECT_EQ(slider.m_nTrackMode, CRangeSlider::kInterval);
  Mouse(WM_MOUSEMOVE, MK_LBUTTON, CPoint(grab.x + 10, grab.y));
  EXPECT_EQ(Interval(), std::make_pair(60, 110));
  // The width of 50 is kept, so the left value stops at 200 - 50 = 150.
  Mouse(WM_MOUSEMOVE, MK_LBUTTON, CPoint(grab.x + 500, grab.y));
  EXPECT_EQ(Interval(), std::make_pair(150, 200));
  // The grab point is x = 95, so this is -405. The slider has to read the 16-bit coordinate as
  // signed: as 65131 it would push the interval to max.
  Mouse(WM_MOUSEMOVE, MK_LBUTTON, CPoint(grab.x - 500, grab.y));
  EXPECT_EQ(Interval(), std::make_pair(0, 50));
  Mouse(WM_LBUTTONUP, 0, grab);
  EXPECT_EQ(parent.got, (std::vector<int>{2, 2, 2}));
}

TEST_F(RangeSliderTest, PressOnTheBareTrackStartsNoDrag) {
  Set(0, 200, 100, 150);
  // The left thumb starts at 10 + 100 = 110, so this is x = 90, on the track but outside the
  // interval.
  const CPoint bare(slider.m_rcLeftThumb.left - 20, 10);
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, bare);
  EXPECT_FALSE(slider.m_bTracking);
  // Ends at x = 130, inside the interval, where a move without a drag must not begin one.
  Mouse(WM_MOUSEMOVE, MK_LBUTTON, CPoint(bare.x + 40, bare.y));
  Mouse(WM_LBUTTONUP, 0, bare);
  EXPECT_EQ(Interval(), std::make_pair(100, 150));
  EXPECT_TRUE(parent.got.empty());
}

TEST_F(RangeSliderTest, ClampingAndInvertedMode) {
  struct Case {
    int min, max, left, right, wantLeft, wantRight;
    std::vector<int> messages;
  };
  // Code 0 reports a corrected left value and 1 a corrected right one, in the order of the
  // corrections. For 110..120 the right value drops to 100 first and the left one follows; for
  // -10..-5 the left one goes first.
  const Case cases[] = {
      {0, 100, -10, 50, 0, 50, {0}},   {0, 100, -10, -5, 0, 0, {0, 1}},
      {0, 100, 20, 120, 20, 100, {1}}, {0, 100, 110, 120, 100, 100, {1, 0}},
      {0, 100, 10, 90, 10, 90, {}},
  };
  for (const Case& c : cases) {
    Set(c.min, c.max, c.left, c.right);
    slider.ClampRange();
    EXPECT_EQ(Interval(), std::make_pair(c.wantLeft, c.wantRight)) << c.left << " " << c.right;
    EXPECT_EQ(parent.got, c.messages) << c.left << " " << c.right;
  }
  // Inverted mode stores negated values, and negation turns their order round: 20 becomes left -20
  // and 10 becomes right -10. Both fit in -100..0.
  Set(-100, 0, -100, 0);
  slider.m_bInverted = TRUE;
  slider.SetRange(10, 20);
  EXPECT_EQ(Interval(), std::make_pair(-20, -10));
}

TEST_F(RangeSliderTest, PaintsPartsAndSurvivesAnEmptyRange) {
  Set(0, 200, 50, 100);
  // The selected interval in its colour, the bare track in the back colour.
  const int y = 10;
  EXPECT_EQ(shot.pixelColor((slider.m_rcLeftThumb.right + slider.m_rcRightThumb.left) / 2, y),
            QColor(200, 200, 200));
  EXPECT_EQ(shot.pixelColor(slider.m_rcRightThumb.right + 30, y), QColor(240, 240, 240));
  // The left thumb starts at arrow width + value, 10 + 50 = 60. The right one sits a thumb width
  // further on, 10 + 10 + 100 = 120, so equal values do not make the thumbs overlap.
  EXPECT_EQ(slider.m_rcLeftThumb, CRect(60, 0, 70, 20));
  EXPECT_EQ(slider.m_rcRightThumb, CRect(120, 0, 130, 20));
  // max - min is 0, so pixels have no scale to values: the thumb rests at the start of the track
  // and a drag must leave the values alone.
  Set(7, 7, 7, 7);
  EXPECT_EQ(slider.m_rcLeftThumb.left, 10);
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, slider.m_rcLeftThumb.CenterPoint());
  Mouse(WM_MOUSEMOVE, MK_LBUTTON, CPoint(100, 10));
  Mouse(WM_LBUTTONUP, 0, CPoint(100, 10));
  EXPECT_EQ(Interval(), std::make_pair(7, 7));
  if (const char* bin = std::getenv("VORN_BINARY_DIR")) {
    Set(0, 200, 50, 100);
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                       MAKELPARAM(slider.m_rcLeftThumb.CenterPoint().x, 10));
    Paint();
    const std::string dir = std::string(bin) + "/screenshots/mfckit";
    std::system(("mkdir -p " + dir).c_str());
    EXPECT_TRUE(shot.save(QString::fromStdString(dir + "/range_slider.png")));
    slider.SendMessage(WM_LBUTTONUP, 0, 0);
  }
}

TEST_F(RangeSliderTest, PanelBuildMovesOnlyByKeys) {
  CRangeSlider panel(CRangeSlider::Build::Panel);
  // A width of 201 gives a track of 200 here, with no room taken for arrows or thumbs.
  ASSERT_TRUE(panel.Create(CRangeSlider::kClassName, "", WS_CHILD | WS_VISIBLE,
                           CRect(0, 30, 201, 50), &parent, kSliderId + 1));
  panel.m_nMin = 0, panel.m_nMax = 200, panel.m_nLeft = 50, panel.m_nRight = 150;
  panel.Invalidate();
  // Painting also sets m_nTrackLen, which the key step below needs.
  const QImage img = panel.GetClientWidget()->grab().toImage();
  EXPECT_EQ(panel.m_nTrackLen, 200);
  EXPECT_EQ(img.pixelColor(100, 15), QColor(128, 128, 128));  // the interval in the lower half
  EXPECT_EQ(img.pixelColor(100, 3), QColor(235, 235, 235));
  EXPECT_EQ(img.pixelColor(20, 15), QColor(235, 235, 235));
  // A press inside the interval and a move of 60 pixels, which would drag both values in the
  // slider of the other tests.
  panel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 10));
  panel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(160, 10));
  panel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(160, 10));
  EXPECT_EQ(std::make_pair(panel.m_nLeft, panel.m_nRight), std::make_pair(50, 150));
  panel.SendMessage(WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(std::make_pair(panel.m_nLeft, panel.m_nRight), std::make_pair(51, 151));
}

}  // namespace

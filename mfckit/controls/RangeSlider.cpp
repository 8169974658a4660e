/*
 * Lets the user choose a range between two limits with two thumbs on a horizontal or vertical
 * track. Values map to pixels when painting, and the mouse and key handlers map them back using
 * the track length and part rectangles that painting stored, so a paint has to come before input
 * makes sense. The Workbench build can be dragged, whereas the Panel build leaves the mouse to
 * default handling and has its own horizontal look. Changes go to the parent through a registered
 * message.
 */
#include <mfckit/controls/MemDCMolb.h>
#include <mfckit/controls/RangeSlider.h>

#include <cmath>
#include <stdexcept>

// Windows gives the same number for the same string in the whole session, so the parent can
// compare against this function's result. The static keeps it to one registration call.
UINT RangeSliderMessage() {
  static const UINT message =
      RegisterWindowMessage("RANGE_CHANGED{2E7439A4-12DB-42a2-BB95-3462B3EC39CE}CRangeSlider");
  return message;
}

namespace {
constexpr int kEnd = 10;  // the arrow buttons' share of each end of the track
constexpr int kArrow = 9;

// Runs for every slider constructed, hence the early return once the class exists. A failure
// throws out of the constructor.
void RegisterSliderClass() {
  if (IsWindowClassRegistered(CRangeSlider::kClassName)) return;
  WNDCLASS wc;
  wc.style = 11;  // CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = CRangeSlider::kClassName;
  if (!AfxRegisterClass(&wc))
    throw std::runtime_error("the range slider's window class cannot be registered");
}

// Rectangles and points along (a) and across (c) the track.
struct Axes {
  bool horizontal;
  // Lets one drawing routine serve both directions: R(10, 0, 19, 30) is x 10 to 19 when horizontal
  // and y 10 to 19 when vertical.
  CRect R(int a0, int c0, int a1, int c1) const {
    return horizontal ? CRect(a0, c0, a1, c1) : CRect(c0, a0, c1, a1);
  }
  POINT P(int a, int c) const { return horizontal ? POINT{a, c} : POINT{c, a}; }
};
}  // namespace

BEGIN_MESSAGE_MAP(CRangeSlider, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
ON_WM_SETFOCUS()
ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CRangeSlider::CRangeSlider(Build build) : m_build(build) {
  // Message and window class are both in place before any window of this object can be created.
  RangeSliderMessage();
  RegisterSliderClass();
  const bool panel = build == Build::Panel;
  m_penFrame.CreatePen(PS_SOLID, 1, RGB(112, 112, 112));
  m_penPressed.CreatePen(PS_SOLID, 1, RGB(64, 215, 252));
  m_penLight.CreatePen(PS_SOLID, 1, RGB(235, 235, 235));
  m_brushBack.CreateSolidBrush(panel ? RGB(235, 235, 235) : RGB(240, 240, 240));
  m_brushRange.CreateSolidBrush(panel ? RGB(128, 128, 128) : RGB(200, 200, 200));
}

CRangeSlider::~CRangeSlider() {
  m_penFrame.DeleteObject();
  m_penPressed.DeleteObject();
  m_penLight.DeleteObject();
  m_brushBack.DeleteObject();
  m_brushRange.DeleteObject();
}

// The call returns only after the parent has handled it, so the new values must be stored
// beforehand.
void CRangeSlider::Notify(int which) {
  if (CWnd* parent = GetParent())
    parent->SendMessage(RangeSliderMessage(), static_cast<WPARAM>(which), 0);
}

// An inverted slider stores the negated values swapped, which keeps left below right: 2 and 5
// become -5 and -2. The parent is notified only if ClampRange has to change something.
void CRangeSlider::SetRange(int left, int right) {
  if (m_bInverted) {
    m_nLeft = -right;
    m_nRight = -left;
  } else {
    m_nLeft = left;
    m_nRight = right;
  }
  ClampRange();
  if (m_hWnd) Invalidate();
}

// A range wholly outside the limits shrinks to a point on the nearer one: with limits 0 to 100,
// -10 and -5 become 0 and 0, and 110 and 120 become 100 and 100. The order of the two values is
// checked only when a limit was exceeded, so callers pass left before right.
void CRangeSlider::ClampRange() {
  if (m_nLeft < m_nMin) {
    m_nLeft = m_nMin;
    Notify(0);
    if (m_nRight < m_nLeft) {
      m_nRight = m_nLeft;
      Notify(1);
    }
  }
  if (m_nRight > m_nMax) {
    m_nRight = m_nMax;
    Notify(1);
    if (m_nLeft > m_nRight) {
      m_nLeft = m_nRight;
      Notify(0);
    }
  }
}

// ---- painting ----------------------------------------------------------------------

void CRangeSlider::DrawPart(CDC* dc, const CRect& rc, bool pressed) {
  CPen* oldPen = dc->SelectObject(&m_penFrame);
  CBrush* oldBrush = dc->SelectObject(&m_brushBack);
  dc->Rectangle(&rc);
  if (pressed) {
    // The pressed look is a second frame, one pixel inside the first and in the lighter colour.
    CRect inner = rc;
    inner.DeflateRect(1, 1);
    dc->SelectObject(&m_penPressed);
    dc->Rectangle(&inner);
  }
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

namespace {
void Triangle(CDC* dc, const Axes& ax, int a0, int c0, int a1, int c1, int a2, int c2) {
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CBrush brush(RGB(0, 0, 0));
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  const POINT pts[3] = {ax.P(a0, c0), ax.P(a1, c1), ax.P(a2, c2)};
  dc->Polygon(pts, 3);
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}
}  // namespace

// Horizontal drawing; the vertical one is the same with x and y exchanged.
void CRangeSlider::Draw(CDC* dc, const CRect& client, const CRect& clip) {
  const Axes ax{m_bHorizontal != FALSE};
  const int W = m_bHorizontal ? client.Width() : client.Height();
  const int H = m_bHorizontal ? client.Height() : client.Width();
  const int c0 = m_bHorizontal ? clip.left : clip.top,
            c1 = m_bHorizontal ? clip.right : clip.bottom;
  const int k0 = m_bHorizontal ? clip.top : clip.left,
            k1 = m_bHorizontal ? clip.bottom : clip.right;
  const int t = m_nArrowWidth;
  const bool pressedMode[5] = {m_bTracking && m_nTrackMode == kLeftArrow,
                               m_bTracking && m_nTrackMode == kLeftThumb,
                               m_bTracking && m_nTrackMode == kRightThumb, false,
                               m_bTracking && m_nTrackMode == kRightArrow};
  // The panel build's vertical drawing is an older one: a longer track.
  m_nTrackLen = m_build == Build::Panel ? W - 2 * t : W - (2 * t + 20);
  DrawPart(dc, ax.R(c0 + kEnd, k0, c1 - kEnd, k1), false);

  m_rcLeftArrow = ax.R(c0, k0, c0 + kArrow, k1);
  DrawPart(dc, m_rcLeftArrow, pressedMode[kLeftArrow]);
  Triangle(dc, ax, 2 * t / 3, H / 3, 2 * t / 3, 2 * H / 3, t / 3, H / 2);
  m_rcRightArrow = ax.R(c1 - kArrow, k0, c1, k1);
  DrawPart(dc, m_rcRightArrow, pressedMode[kRightArrow]);
  Triangle(dc, ax, c1 - kArrow + t / 3, H / 3, c1 - kArrow + t / 3, 2 * H / 3,
           c1 - kArrow + 2 * t / 3, H / 2);

  // An empty range puts both thumbs at the start of the track.
  const double span = m_nMax - m_nMin;
  // Adding 0.5 rounds to the nearest pixel. In the Workbench build with W 200 and t 10 the track
  // is 160 long, so 50 in a range of 0 to 100 lands at 90 and 100 at 170. The right thumb then
  // ends at 190, just where the end share begins.
  auto pos = [&](int v) {
    return span == 0 ? kEnd : static_cast<int>((v - m_nMin) / span * m_nTrackLen + 0.5) + kEnd;
  };
  const int x1 = pos(m_nLeft), x2 = pos(m_nRight);
  {
    CGdiObject* oldPen = dc->SelectStockObject(NULL_PEN);
    CBrush* oldBrush = dc->SelectObject(&m_brushRange);
    // Fills the gap between the thumbs' inner edges. With a null pen, Rectangle paints one pixel
    // less to the right and below, which the extra 1 makes up for along the track.
    CRect interval = ax.R(x1 + t, 1, x2 + t + 1, H);
    dc->Rectangle(&interval);
    if (oldPen) dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
  }
  m_rcLeftThumb = ax.R(x1, 0, x1 + t, H);
  DrawPart(dc, m_rcLeftThumb, pressedMode[kLeftThumb]);
  Triangle(dc, ax, x1 + 2 * t / 3, H / 3, x1 + 2 * t / 3, 2 * H / 3, x1 + t / 3, H / 2);
  // Shifted by one thumb width, so that two equal values show the thumbs side by side instead of
  // on top of each other. OnLButtonDown tests clicks against the rectangles stored here.
  m_rcRightThumb = ax.R(x2 + t, 0, x2 + 2 * t, H);
  DrawPart(dc, m_rcRightThumb, pressedMode[kRightThumb]);
  Triangle(dc, ax, x2 + t + t / 3, H / 3, x2 + t + t / 3, 2 * H / 3, x2 + t + 2 * t / 3, H / 2);
}

void CRangeSlider::DrawPanelHorizontal(CDC* dc, const CRect& client) {
  const int W = client.Width(), H = client.Height();
  // Here the values are thin lines, so the track can use the full width, from pixel 0 to W - 1.
  // StepByKey takes its step from this length too.
  m_nTrackLen = W - 1;
  const double span = m_nMax - m_nMin;
  auto pos = [&](int v) {
    return span == 0 ? 0 : static_cast<int>((v - m_nMin) / span * m_nTrackLen + 0.5);
  };
  const int x1 = pos(m_nLeft), x2 = pos(m_nRight);
  dc->FillRect(&client, &m_brushBack);
  CPen* oldPen = dc->SelectObject(&m_penFrame);
  CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
  dc->Rectangle(0, H / 2, W, H);
  const CRect interval(x1, H / 2, x2 + 1, H);
  dc->FillRect(&interval, &m_brushRange);
  for (int x : {x1, x2}) {
    dc->MoveTo(x, 0);
    dc->LineTo(x, H);
  }
  dc->MoveTo(x1, H / 4);
  dc->LineTo(x2, H / 4);
  // The two arrowheads take about 6 pixels each; a narrower range shows just the connecting line.
  if (x2 - x1 > 8) {
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush fill(RGB(0, 0, 0));
    dc->SelectObject(&black);
    dc->SelectObject(&fill);
    const POINT left[3] = {{x1 + 6, H / 6}, {x1 + 6, H / 3}, {x1 + 1, H / 4}};
    const POINT right[3] = {{x2 - 5, H / 6}, {x2 - 5, H / 3}, {x2, H / 4}};
    dc->Polygon(left, 3);
    dc->Polygon(right, 3);
    dc->SelectObject(&m_penFrame);
  }
  dc->SelectObject(oldPen);
  if (oldBrush) dc->SelectObject(oldBrush);
}

void CRangeSlider::OnPaint() {
  CPaintDC paint(this);
  // Declared after paint and so destroyed before it: the destructor copies the finished picture to
  // the screen while paint is still valid. Drawing off screen avoids flicker.
  CMemDCMolb dc(&paint);
  CRect client, clip;
  GetClientRect(&client);
  paint.GetClipBox(&clip);
  if (m_build == Build::Panel && m_bHorizontal)
    DrawPanelHorizontal(&dc, client);
  else
    Draw(&dc, client, clip);
}

// ---- mouse and keys ----------------------------------------------------------------

void CRangeSlider::OnLButtonDown(UINT, CPoint point) {
  if (m_build == Build::Panel) {
    Default();
    return;
  }
  SetFocus();
  // Keeps moves and the button release coming here when the pointer leaves the window; OnLButtonUp
  // gives the capture back.
  SetCapture();
  CRect client;
  GetClientRect(&client);
  const CRect interval =
      m_bHorizontal ? CRect(m_rcLeftThumb.right + 1, 0, m_rcRightThumb.left - 1, client.Height())
                    : CRect(0, m_rcLeftThumb.bottom + 1, client.Width(), m_rcRightThumb.top - 1);
  // Remembers how far from the part's centre it was grabbed, so it does not jump on the first
  // move. A press at 47 on a thumb from 40 to 50 gives an offset of 2.
  auto startDrag = [&](int mode, const CRect& part) {
    m_bTracking = TRUE;
    m_nTrackMode = mode;
    const CPoint centre = part.CenterPoint();
    m_ptDragOffset = CPoint(point.x - centre.x, point.y - centre.y);
  };
  if (m_rcLeftArrow.PtInRect(point)) {
    m_bTracking = TRUE;
    m_nTrackMode = kLeftArrow;
    // Stops at the minimum, and the parent is notified even when the value stayed there.
    m_nLeft = std::max(std::min(m_nLeft - 1, m_nRight), m_nMin);
    Notify(0);
  } else if (m_rcRightArrow.PtInRect(point)) {
    m_bTracking = TRUE;
    m_nTrackMode = kRightArrow;
    const int before = m_nRight;
    m_nRight = std::min(std::max(m_nRight + 1, m_nLeft), m_nMax);
    Notify(m_nRight != before ? 1 : 0);
  } else if (m_rcLeftThumb.PtInRect(point)) {
    startDrag(kLeftThumb, m_rcLeftThumb);
  } else if (m_rcRightThumb.PtInRect(point)) {
    startDrag(kRightThumb, m_rcRightThumb);
  } else if (interval.PtInRect(point)) {
    startDrag(kInterval, interval);
  }
  Invalidate();
  Default();
}

void CRangeSlider::OnMouseMove(UINT flags, CPoint point) {
  // A track too short for the thumbs gives no positions to drag to.
  if (m_build == Build::Workbench && m_bTracking && flags == MK_LBUTTON && m_nTrackLen > 0) {
    // Taking off the grab offset and the end share leaves the dragged part's centre, measured from
    // the start of the track.
    const double p = Along(point) - Along(m_ptDragOffset) - kEnd;
    const double r = m_nTrackLen, span = m_nMax - m_nMin, t = m_nArrowWidth;
    bool changed = true;
    switch (m_nTrackMode) {
      case kLeftThumb:
        // Undoes the mapping in Draw, where the thumb's centre lies half its width past the value.
        // With a track of 160, t 10 and limits 0 to 100, a centre at pixel 95 gives p 85 and (85 -
        // 5) / 160 * 100 = 50.
        m_nLeft = static_cast<int>((p - t / 2) / r * span + m_nMin);
        m_nLeft = std::max(std::min(m_nLeft, m_nRight), m_nMin);
        Notify(0);
        break;
      case kRightThumb: {
        const int before = m_nRight;
        // This thumb's centre lies one and a half widths past its value, so 105 gives p 95 and
        // again 50.
        m_nRight = static_cast<int>((p - 1.5 * t) / r * span + m_nMin);
        m_nRight = std::min(std::max(m_nRight, m_nLeft), m_nMax);
        Notify(m_nRight != before ? 1 : 0);
        break;
      }
      case kInterval: {
        const int w = m_nRight - m_nLeft;
        // The centre of the gap stands for the middle of the range, so half the width comes off to
        // reach the left value. For 20 to 60 on the same track p is 74, and 64 / 160 * 100 - 20
        // gives 20 again.
        m_nLeft = static_cast<int>((p - t) / r * span + m_nMin - w / 2);
        m_nRight = m_nLeft + w;
        // At a limit both values move together, so the range keeps its width w instead of being
        // squeezed.
        if (m_nLeft <= m_nMin) {
          m_nLeft = m_nMin;
          m_nRight = m_nMin + w;
        }
        if (m_nRight >= m_nMax) {
          m_nRight = m_nMax;
          m_nLeft = m_nMax - w;
        }
        Notify(2);
        break;
      }
      // A held arrow button does not follow the pointer; its single step was made on the press.
      default:
        changed = false;
        break;
    }
    if (changed) Invalidate();
  }
  Default();
}

void CRangeSlider::OnLButtonUp(UINT, CPoint) {
  // The Panel build took no capture on the press, so there is none to release.
  if (m_build == Build::Panel) {
    Default();
    return;
  }
  m_bTracking = FALSE;
  ReleaseCapture();
  Invalidate();
  Default();
}

// Moves by one pixel of the track, not by one unit. With limits 0 to 100 and a track of 50, s is
// 2, so 20 and 60 become positions 10 and 30, then 11 and 31, then 22 and 62. With shift the left
// value does not take part in the step.
CRangeSlider::KeyStep CRangeSlider::StepByKey(int min, int max, int trackLen, int left, int right,
                                              int direction, bool shift) {
  // No painted track or an empty range would make s useless or zero as a divisor, so nothing
  // moves.
  if (trackLen <= 0 || max == min) return {left, right, 0, false};
  const double s = static_cast<double>(max - min) / trackLen;
  int lp = static_cast<int>((left - min) / s + 0.5), rp = static_cast<int>((right - min) / s + 0.5);
  rp += direction;
  if (!shift) lp += direction;
  // If either end would leave the track, both stay where they are and the range keeps its width.
  if (lp >= 0 && rp <= trackLen) {
    left = static_cast<int>(min + lp * s);
    right = static_cast<int>(min + rp * s);
  }
  return {left, right, shift ? 0 : 2, true};
}

void CRangeSlider::OnKeyDown(UINT key, UINT, UINT) {
  const bool lower = m_bHorizontal ? key == VK_LEFT : key == VK_UP;
  const bool higher = m_bHorizontal ? key == VK_RIGHT : key == VK_DOWN;
  // Only the arrow keys along the slider's own direction count, and with Ctrl held they are left
  // to default handling.
  if ((lower || higher) && !(GetKeyState(VK_CONTROL) & 0x8000)) {
    const KeyStep step = StepByKey(m_nMin, m_nMax, m_nTrackLen, m_nLeft, m_nRight, lower ? -1 : 1,
                                   GetKeyState(VK_SHIFT) & 0x8000);
    if (step.moved) {
      m_nLeft = step.left;
      m_nRight = step.right;
      Notify(step.which);
      Invalidate();
    }
  }
  Default();
}

void CRangeSlider::OnSetFocus(CWnd*) {
  Default();
  Invalidate();
}

void CRangeSlider::OnKillFocus(CWnd*) {
  Default();
  Invalidate();
}

/*
 * Draws a transfer curve and lets the user edit it by its control points. The mouse and key
 * handlers change m_points, Recompute rebuilds m_table from them, Invalidate asks for a paint, and
 * Notify posts the selected point or the value under the cursor to the parent. Draw sets m_rcPlot,
 * on which the pixel conversions and hit tests rest, so they have a plot to work with only after
 * the first paint. Editing needs mode 0; otherwise the table is only displayed.
 */
#include "MolbCurve.h"

#include <CurveMath.h>
#include <mfckit/controls/MemDCMolb.h>

#include <algorithm>

namespace sensorpanel {
namespace {
constexpr int kHit = 12;  // pixels around a point or the curve that catch a click
constexpr int kGap = 10;  // input units kept between neighbouring points
}  // namespace

BEGIN_MESSAGE_MAP(CMolbCurve, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CMolbCurve::CMolbCurve() {
  m_table.resize(4096);
  identityCurve(m_table);
  m_points = {QPoint(0, 0), QPoint(4095, 4095)};
  m_penGrid.CreatePen(PS_DOT, 1, RGB(64, 64, 64));
  m_penCurve.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
}

// m_nMaxX must hold the input range before the call, because mode 0 sizes the table from it: 4096
// gives end points 0 and 4095. A range of zero or less leaves both lists empty.
void CMolbCurve::Reset(int mode) {
  m_table.clear();
  m_points.clear();
  m_nMode = mode;
  m_nSelected = -1;
  m_bRemoved = false;
  m_drag = kNone;
  if (mode == 0 && m_nMaxX > 0) {
    m_table.resize(static_cast<size_t>(m_nMaxX));
    identityCurve(m_table);
    m_points = {QPoint(0, 0), QPoint(m_nMaxX - 1, m_nMaxX - 1)};
  }
  if (m_hWnd) Invalidate();
}

// Stores the pair unclamped, so the caller must keep x between the neighbouring inputs. Nothing is
// posted to the parent from here.
void CMolbCurve::SetSelectedPoint(int x, int y) {
  if (m_nSelected < 0 || m_bRemoved || m_nSelected >= static_cast<int>(m_points.size())) return;
  m_points[static_cast<size_t>(m_nSelected)] = QPoint(x, y);
  Recompute();
  if (m_hWnd) Invalidate();
}

// Scales linearly and flips y, since pixels grow downwards. With a range of 0 to 4096 and a plot
// from 50 to 306, input 1024 lands at 0.25 * 256 + 50 = 114. An empty value range maps to the left
// or bottom edge.
CPoint CMolbCurve::ValueToPixel(int vx, int vy) const {
  const CRect& r = m_rcPlot;
  const double sx = m_nMaxX > m_nMinX ? static_cast<double>(vx - m_nMinX) / (m_nMaxX - m_nMinX) : 0;
  const double sy = m_nMaxY > m_nMinY ? static_cast<double>(vy - m_nMinY) / (m_nMaxY - m_nMinY) : 0;
  const int px = static_cast<int>(sx * (r.right - r.left) + r.left);
  const int py = static_cast<int>(r.bottom - sy * (r.bottom - r.top));
  // The inner max keeps the upper bound from falling below the lower one in a collapsed plot,
  // where std::clamp would be undefined.
  return CPoint(
      std::clamp(px, static_cast<int>(r.left), static_cast<int>(std::max(r.left, r.right))),
      std::clamp(py, static_cast<int>(r.top), static_cast<int>(std::max(r.top, r.bottom))));
}

CPoint CMolbCurve::PixelToValue(int px, int py) const {
  const CRect& r = m_rcPlot;
  const int w = std::max(1, static_cast<int>(r.right - r.left)),
            h = std::max(1, static_cast<int>(r.bottom - r.top));
  const int vx =
      static_cast<int>(static_cast<double>(m_nMaxX - m_nMinX) * (px - r.left) / w + m_nMinX);
  const int vy =
      static_cast<int>(m_nMaxY - static_cast<double>(py - r.top) * (m_nMaxY - m_nMinY) / h);
  // The right edge of a 0 to 4096 range computes to 4096 and is cut to 4095, the last table index.
  return CPoint(std::clamp(vx, m_nMinX, std::max(m_nMinX, m_nMaxX - 1)),
                std::clamp(vy, m_nMinY, std::max(m_nMinY, m_nMaxY - 1)));
}

void CMolbCurve::Recompute() {
  // Outside mode 0 the table belongs to the owner and must not be overwritten.
  if (m_nMode != 0 || m_points.size() < 2) return;
  if (m_table.size() != static_cast<size_t>(std::max(0, m_nMaxX)))
    m_table.resize(static_cast<size_t>(m_nMaxX));
  interpolateCurve(m_table, m_points, m_nMinY, m_nMaxY);
}

void CMolbCurve::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  CMemDCMolb mem(&paint);
  Draw(&mem, client);
}

void CMolbCurve::Draw(CDC* dc, const CRect& client) {
  dc->SetBkMode(TRANSPARENT);
  dc->FillSolidRect(&client, RGB(255, 255, 255));
  CBrush frameBrush(RGB(128, 128, 128));
  dc->FrameRect(&client, &frameBrush);

  CRect inner = client;
  inner.DeflateRect(5, 5);
  CFont* oldFont = m_fontLabels.m_hObject ? dc->SelectObject(&m_fontLabels) : nullptr;
  std::vector<CString> xLabels, yLabels;
  int wx = 0, wy = 0, h = 0;
  // Labels are measured before anything is placed, because their largest extents set the plot's
  // margins.
  for (int k = 0; k <= m_nDivX; ++k) {
    CString t;
    t.Format("%d", static_cast<int>(static_cast<double>(k) * (m_nMaxX - m_nMinX) / m_nDivX));
    const CSize s = dc->GetTextExtent(t);
    wx = std::max(wx, static_cast<int>(s.cx));
    h = std::max(h, static_cast<int>(s.cy));
    xLabels.push_back(t);
  }
  for (int k = 0; k <= m_nDivY; ++k) {
    CString t;
    // k counts from the top, so the default range with four divisions gives 4096, 3072, 2048,
    // 1024, 0.
    t.Format("%d",
             static_cast<int>(static_cast<double>(m_nDivY - k) * (m_nMaxY - m_nMinY) / m_nDivY));
    const CSize s = dc->GetTextExtent(t);
    wy = std::max(wy, static_cast<int>(s.cx));
    h = std::max(h, static_cast<int>(s.cy));
    yLabels.push_back(t);
  }
  const CRect frame(inner.left + wy + 5, inner.top + h / 2, inner.right - wy / 2,
                    inner.bottom - 3 * h / 2 - 5);
  CBrush black(RGB(0, 0, 0));
  dc->FrameRect(&frame, &black);
  m_rcPlot = frame;
  m_rcPlot.DeflateRect(1, 1);
  const CRect& r = m_rcPlot;
  // Whole-pixel steps drop the remainder: 258 pixels in 4 divisions give steps of 64, and the last
  // label stands 2 pixels short of the edge.
  const int sx = m_nDivX ? (r.right - r.left) / m_nDivX : 0,
            sy = m_nDivY ? (r.bottom - r.top) / m_nDivY : 0;
  for (int k = 0; k <= m_nDivX; ++k) {
    CRect box(r.left - wx / 2 + k * sx, r.bottom + 5, r.left - wx / 2 + k * sx + wx,
              r.bottom + 5 + h);
    dc->DrawText(xLabels[static_cast<size_t>(k)], &box, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
  for (int k = 0; k <= m_nDivY; ++k) {
    CRect box(r.left - wy - 5, r.top - h / 2 + k * sy, r.left - 5, r.top - h / 2 + k * sy + h);
    dc->DrawText(yLabels[static_cast<size_t>(k)], &box, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
  }
  CPen* oldPen = dc->SelectObject(&m_penGrid);
  for (int k = 1; k < m_nDivX; ++k) {
    dc->MoveTo(r.left + k * sx, r.top);
    dc->LineTo(r.left + k * sx, r.bottom);
  }
  for (int k = 1; k < m_nDivY; ++k) {
    dc->MoveTo(r.left, r.top + k * sy);
    dc->LineTo(r.right, r.top + k * sy);
  }
  dc->SelectObject(&m_penCurve);
  for (size_t i = 1; i < m_table.size(); ++i) {
    const CPoint a = ValueToPixel(m_table[i - 1].x(), m_table[i - 1].y());
    const CPoint b = ValueToPixel(m_table[i].x(), m_table[i].y());
    // A table longer than the plot is wide has many neighbouring entries on one pixel; they need
    // no line.
    if (a == b) continue;
    dc->MoveTo(a.x, a.y);
    dc->LineTo(b.x, b.y);
  }
  if (m_nMode == 0) {
    CBrush red(RGB(255, 0, 0));
    for (size_t i = 0; i < m_points.size(); ++i) {
      const CPoint p = ValueToPixel(m_points[i].x(), m_points[i].y());
      const CRect box(p.x - 3, p.y - 3, p.x + 3, p.y + 3);
      // While a point is taken out, m_nSelected is the index of its successor, which must not show
      // as selected.
      if (static_cast<int>(i) == m_nSelected && !m_bRemoved)
        dc->FillRect(&box, &red);
      else
        dc->FrameRect(&box, &red);
    }
  }
  dc->SelectObject(oldPen);
  if (oldFont) dc->SelectObject(oldFont);
}

// A selected point takes precedence over the cursor; while it is taken out, the value under the
// cursor is sent, or -1, -1 outside the plot. The comparison with m_lastPosted keeps mouse moves
// from queuing the same pair again.
void CMolbCurve::Notify(CPoint cursor) {
  if (m_nMode != 0 || !GetParent()) return;
  CPoint pair(-1, -1);
  if (SelectedPoint() >= 0) {
    const QPoint& p = m_points[static_cast<size_t>(m_nSelected)];
    pair = CPoint(p.x(), p.y());
  } else if (m_rcPlot.PtInRect(cursor)) {
    pair = PixelToValue(cursor.x, cursor.y);
  }
  if (pair == m_lastPosted) return;
  m_lastPosted = pair;
  GetParent()->PostMessage(WM_CURVE_POINT, static_cast<WPARAM>(pair.x),
                           static_cast<LPARAM>(pair.y));
}

void CMolbCurve::OnLButtonDown(UINT, CPoint point) {
  SetCapture();
  SetFocus();
  if (m_nMode != 0) {
    Invalidate();
    return;
  }
  m_drag = kNone;
  m_bRemoved = false;
  m_nSelected = -1;
  // Grown so that points on the plot's edge can also be caught from just outside it.
  CRect grown = m_rcPlot;
  grown.InflateRect(kHit, kHit);
  if (grown.PtInRect(point) && !m_points.empty()) {
    const CPoint value = PixelToValue(point.x, point.y);
    for (size_t i = 0; i < m_points.size(); ++i) {
      const CPoint p = ValueToPixel(m_points[i].x(), m_points[i].y());
      if (std::abs(p.x - point.x) <= kHit && std::abs(p.y - point.y) <= kHit) {
        m_nSelected = static_cast<int>(i);
        m_points[i] = QPoint(value.x, value.y);
        break;
      }
    }
    // No point was hit, so a click close enough to the curve adds one. value.x serves as a table
    // index, hence the bounds check.
    if (m_nSelected < 0 && static_cast<int>(m_points.size()) < kMaxPoints && value.x >= 0 &&
        value.x < static_cast<int>(m_table.size())) {
      const int curveY = ValueToPixel(value.x, m_table[static_cast<size_t>(value.x)].y()).y;
      if (std::abs(curveY - point.y) < kHit) {
        auto after = std::find_if(m_points.begin(), m_points.end(),
                                  [&](const QPoint& p) { return p.x() > value.x; });
        // Inserting before the first larger input keeps the order: with inputs 0, 1000 and 4095, a
        // click at 500 gets index 1. The index is taken first because insert invalidates the
        // iterator.
        if (after != m_points.end() && after != m_points.begin()) {
          m_nSelected = static_cast<int>(after - m_points.begin());
          m_points.insert(after, QPoint(value.x, value.y));
        }
      }
    }
    if (m_nSelected >= 0) {
      const size_t s = static_cast<size_t>(m_nSelected);
      const int last = static_cast<int>(m_points.size()) - 1;
      // The limits are fixed in pixels at the press, as the neighbours stay put during a drag.
      // With a plot from 50 to 306 and a range of 0 to 4096, a neighbour at input 1000 stops the
      // first point at input 990, pixel 111.
      auto px = [&](int vx) { return ValueToPixel(vx, m_nMinY).x; };
      if (m_nSelected == 0) {
        m_drag = kFirst;
        m_nDragLeft = m_rcPlot.left;
        m_nDragRight = px(m_points[1].x() - kGap);
      } else if (m_nSelected == last) {
        m_drag = kLast;
        m_nDragLeft = px(m_points[s - 1].x() + kGap);
        m_nDragRight = m_rcPlot.right;
      } else {
        m_drag = kMiddle;
        m_nDragLeft = px(m_points[s - 1].x() + kGap);
        m_nDragRight = px(m_points[s + 1].x() - kGap);
      }
      m_nDragLeft = std::clamp(m_nDragLeft, static_cast<int>(m_rcPlot.left),
                               static_cast<int>(m_rcPlot.right));
      m_nDragRight = std::clamp(m_nDragRight, static_cast<int>(m_rcPlot.left),
                                static_cast<int>(m_rcPlot.right));
      Recompute();
    }
  }
  Notify(point);
  Invalidate();
}

// Needs a valid m_nSelected whenever m_drag is set. End points are held at their limits; a middle
// point reaching a limit is erased, but m_nSelected keeps its index, so coming back inside inserts
// it at the same place.
void CMolbCurve::DragTo(CPoint point) {
  const size_t s = static_cast<size_t>(m_nSelected);
  if (m_drag == kFirst || m_drag == kLast) {
    const int x = std::clamp(static_cast<int>(point.x), m_nDragLeft, m_nDragRight);
    const CPoint v = PixelToValue(x, point.y);
    m_points[s] = QPoint(v.x, v.y);
  } else if (m_drag == kMiddle) {
    const bool outside = point.x <= m_nDragLeft || point.x >= m_nDragRight;
    if (outside && !m_bRemoved) {
      // Dragged onto a neighbour: the point leaves the list until it comes back.
      m_removedPoint = m_points[s];
      m_points.erase(m_points.begin() + static_cast<long>(s));
      m_bRemoved = true;
    } else if (!outside) {
      const CPoint v = PixelToValue(point.x, point.y);
      if (m_bRemoved) {
        m_points.insert(m_points.begin() + static_cast<long>(s), QPoint(v.x, v.y));
        m_bRemoved = false;
      } else {
        m_points[s] = QPoint(v.x, v.y);
      }
    }
  }
}

void CMolbCurve::OnMouseMove(UINT, CPoint point) {
  if (m_nMode == 0 && m_drag != kNone) {
    DragTo(point);
    Notify(point);
    Recompute();
    Invalidate();
    return;
  }
  Notify(point);
}

void CMolbCurve::OnLButtonUp(UINT, CPoint point) {
  ReleaseCapture();
  if (m_nMode == 0 && m_drag != kNone) {
    DragTo(point);
    // A point released while taken out stays deleted.
    if (m_bRemoved) {
      m_bRemoved = false;
      m_nSelected = -1;
    }
    Notify(point);
    Recompute();
    Invalidate();
  } else {
    Notify(point);
  }
  // Cleared last, as DragTo depends on it. A point that was kept stays selected for
  // SetSelectedPoint and the Delete key.
  m_drag = kNone;
}

// Any key drops the selection, but only Delete erases, and only an inner point, so both ends
// remain. With m_bRemoved set the point is already gone and the index names its successor, which
// must survive.
void CMolbCurve::OnKeyDown(UINT key, UINT, UINT) {
  if (m_nMode != 0 || m_nSelected < 0) return;
  const int last = static_cast<int>(m_points.size()) - 1;
  if (key == VK_DELETE && !m_bRemoved && m_nSelected > 0 && m_nSelected < last)
    m_points.erase(m_points.begin() + m_nSelected);
  // A key ends a drag under way: its moves and release find no selection to
  // move, and a point taken out stays deleted as at a release.
  m_drag = kNone;
  m_nSelected = -1;
  m_bRemoved = false;
  Recompute();
  Invalidate();
  // A key message carries no position, so the cursor is fetched in screen coordinates and
  // converted for Notify.
  CPoint cursor;
  GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  Notify(cursor);
}

}  // namespace sensorpanel

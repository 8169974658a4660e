// The transfer-curve control of the look-up-table pages: output over input on
// a labelled grid, and in editing mode up to ten draggable control points
// through which a natural cubic spline is laid. The curve is also the table
// the page exports and writes: one entry per input value.
#pragma once

#include <mfckit/metrics.h>

#include <QPoint>
#include <vector>

namespace sensorpanel {

// Posted to the parent: wParam input, lParam output; both -1 for nothing.
inline constexpr UINT WM_CURVE_POINT = WM_USER + 10;

class CMolbCurve : public CStatic {
 public:
  static constexpr int kMaxPoints = 10;
  CMolbCurve();

  // Mode 0: identity table over the input range and its two end points;
  // mode 1: display only, both emptied (the owner fills the table).
  void Reset(int mode);
  // Moves the selected point (when there is one) and recomputes the table.
  void SetSelectedPoint(int x, int y);
  // The selected control point, -1 for none or while it is taken out.
  int SelectedPoint() const { return m_bRemoved ? -1 : m_nSelected; }
  // The plot area of the last paint, in client pixels.
  CRect PlotArea() const { return m_rcPlot; }
  CPoint ValueToPixel(int vx, int vy) const;
  CPoint PixelToValue(int px, int py) const;

  std::vector<QPoint> m_table;   // entry i: (input, output)
  std::vector<QPoint> m_points;  // control points, strictly ascending by input
  int m_nMinX = 0, m_nMaxX = 4096, m_nMinY = 0, m_nMaxY = 4096;
  int m_nDivX = 4, m_nDivY = 4;
  int m_nMode = 0;
  CFont m_fontLabels;

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC*) { return FALSE; }
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg UINT OnGetDlgCode() { return DLGC_WANTALLKEYS; }
  DECLARE_MESSAGE_MAP()

 private:
  enum Drag { kNone, kFirst, kMiddle, kLast };
  void Recompute();
  void DragTo(CPoint point);
  void Notify(CPoint cursor);
  void Draw(CDC* dc, const CRect& client);

  int m_nSelected = -1;
  Drag m_drag = kNone;
  bool m_bRemoved = false;
  QPoint m_removedPoint;
  int m_nDragLeft = 0, m_nDragRight = 0;
  CPoint m_lastPosted{-1, -1};
  CRect m_rcPlot;
  CPen m_penGrid, m_penCurve;
};

}  // namespace sensorpanel

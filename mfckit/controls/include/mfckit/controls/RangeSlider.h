// A two-thumb slider over [min, max] selecting the interval [left, right], with
// an arrow button at each end; every change goes to the parent as the
// registered message RangeSliderMessage() (wParam 0 left, 1 right, 2 both).
#pragma once

#include <mfc/mfc.h>

using namespace mfc;

UINT RangeSliderMessage();

class CRangeSlider : public CWnd {
 public:
  enum TrackMode : int {
    kLeftArrow = 0,
    kLeftThumb = 1,
    kRightThumb = 2,
    kInterval = 3,
    kRightArrow = 4
  };
  static constexpr const char* kClassName = "MFCRangeSlider";

  // The camera configuration program's build: fixed thumbs (only the keys
  // move the interval), its own colours and a flatter horizontal drawing.
  enum class Build { Workbench, Panel };
  explicit CRangeSlider(Build build = Build::Workbench);
  ~CRangeSlider() override;

  void SetRange(int left, int right);
  void ClampRange();

  // One arrow-key step (direction -1 or +1; Shift moves the right value
  // only): the new interval and the message's wParam; `moved` is false when
  // the range gives no key step at all (nothing happens then).
  struct KeyStep {
    int left, right, which;
    bool moved;
  };
  static KeyStep StepByKey(int min, int max, int trackLen, int left, int right, int direction,
                           bool shift);

  int m_nMin = 0, m_nMax = 100;
  int m_nLeft = 0, m_nRight = 100;
  int m_nArrowWidth = 10;
  BOOL m_bHorizontal = TRUE;
  BOOL m_bInverted = FALSE;
  BOOL m_bTracking = FALSE;
  int m_nTrackMode = kLeftArrow;
  CRect m_rcLeftArrow, m_rcRightArrow, m_rcLeftThumb, m_rcRightThumb;
  int m_nTrackLen = 0;
  CPoint m_ptDragOffset;
  CPen m_penFrame, m_penPressed;
  CBrush m_brushBack, m_brushRange;
  const Build m_build;
  CPen m_penLight;  // the panel build's third pen

  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnKillFocus(CWnd* next);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg UINT OnGetDlgCode() { return DLGC_WANTARROWS; }
  DECLARE_MESSAGE_MAP()

 private:
  void Notify(int which);
  void DrawPart(CDC* dc, const CRect& rc, bool pressed);
  void Draw(CDC* dc, const CRect& client, const CRect& clip);
  void DrawPanelHorizontal(CDC* dc, const CRect& client);
  // The slider's positions along the track for the drawing direction.
  int Along(CPoint p) const { return m_bHorizontal ? p.x : p.y; }
};

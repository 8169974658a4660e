// The workbench's main-window base: the flat blue caption of the workbench's
// skinned dialogs (title from the window text, caption buttons from bitmaps),
// a thin frame line and a rounded window region, adapted to the maximized
// state.
#pragma once

#include <mfc/docview.h>
#include <mfc/mfc.h>
#include <mfckit/BaseDialogEx.h>

namespace grabstudio {

class CBaseFrameWndEx : public mfc::CFrameWndEx {
 public:
  DECLARE_DYNCREATE(CBaseFrameWndEx)
  CBaseFrameWndEx();
  ~CBaseFrameWndEx() override;

  void LayoutCaption();
  afx_msg void OnNcPaint();

  mfc::CString m_strTitle;
  mfc::COLORREF m_clrCaption = mfc::RGB(40, 117, 226);
  mfc::COLORREF m_clrFrame = mfc::RGB(40, 117, 226);
  mfc::COLORREF m_clrTitleText = mfc::RGB(0, 0, 0);
  mfc::CRect m_rcIcon, m_rcTitle, m_rcMinBtn, m_rcMaxBtn, m_rcCloseBtn;
  mfc::BOOL m_bMinBox = mfc::TRUE, m_bMaxBox = mfc::TRUE, m_bCloseBox = mfc::TRUE;
  mfc::BOOL m_bMinHot = mfc::FALSE, m_bMaxHot = mfc::FALSE, m_bCloseHot = mfc::FALSE;
  mfc::BOOL m_bTrackingNcLeave = mfc::FALSE;  // a non-client leave notice has been requested
  mfc::CRgn m_rgnWindow;
  int m_cxMaxFrame;

 protected:
  mfc::BOOL OnCreateClient(mfc::CREATESTRUCT* cs, mfc::CCreateContext* context) override;
  mfc::LRESULT WindowProc(mfc::UINT message, mfc::WPARAM wParam, mfc::LPARAM lParam) override;
  afx_msg void OnNcCalcSize(mfc::BOOL calcValidRects, mfc::NCCALCSIZE_PARAMS* params);
  afx_msg mfc::LRESULT OnNcHitTest(mfc::CPoint point);
  afx_msg void OnGetMinMaxInfo(mfc::MINMAXINFO* mmi);
  afx_msg mfc::BOOL OnNcActivate(mfc::BOOL active);
  afx_msg void OnNcLButtonDblClk(mfc::UINT hit, mfc::CPoint point);
  afx_msg void OnNcLButtonDown(mfc::UINT hit, mfc::CPoint point);
  afx_msg void OnNcLButtonUp(mfc::UINT hit, mfc::CPoint point);
  afx_msg void OnNcMouseMove(mfc::UINT hit, mfc::CPoint point);
  afx_msg void OnNcMouseHover(mfc::UINT, mfc::CPoint) {}  // no default processing
  afx_msg void OnNcMouseLeave();
  afx_msg void OnSize(mfc::UINT type, int cx, int cy);
  afx_msg void OnSysCommand(mfc::UINT id, mfc::LPARAM lParam);
  afx_msg void OnActivate(mfc::UINT state, mfc::CWnd* other, mfc::BOOL minimized);

 private:
  int Side() const { return IsZoomed() ? m_cxMaxFrame : g_kitMetrics.FrameWidth; }
  int Dy() const { return IsZoomed() ? m_cxMaxFrame : 0; }
  mfc::CPoint ToWindow(mfc::CPoint screen) const;
  void ToggleMaximized();
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio

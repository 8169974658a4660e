// The workbench's property-sheet base: the flat blue caption of the skinned
// dialog base on a property sheet (only a close button, no resize borders,
// rounded corners). The painted title is m_strTitle, not the window text.
#pragma once

#include <mfckit/SkinCaption.h>
#include <mfckit/metrics.h>

class CBasePropertySheet : public CPropertySheet {
 public:
  CBasePropertySheet();
  ~CBasePropertySheet() override;

  void LayoutCaption();
  afx_msg void OnNcPaint();
  BOOL PreTranslateMessage(MSG* msg) override { return CPropertySheet::PreTranslateMessage(msg); }
  BOOL OnInitDialog() override;

  CString m_strTitle;
  BOOL m_bFirstSize = TRUE;
  COLORREF m_clrCaption = RGB(40, 117, 226);
  COLORREF m_clrFrame = RGB(40, 117, 226);
  COLORREF m_clrTitleText = RGB(0, 0, 0);
  CRect m_rcIcon, m_rcTitle, m_rcMinBtn, m_rcMaxBtn, m_rcCloseBtn;
  BOOL m_bMinBox = FALSE, m_bMaxBox = FALSE, m_bCloseBox = TRUE;
  BOOL m_bMinHot = FALSE, m_bMaxHot = FALSE, m_bCloseHot = FALSE;
  CRgn m_rgnWindow;

  afx_msg void OnGetMinMaxInfo(MINMAXINFO* mmi);
  afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
  afx_msg BOOL OnNcActivate(BOOL active);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT hit, CPoint point);
  afx_msg void OnNcLButtonDown(UINT hit, CPoint point);
  afx_msg void OnNcLButtonUp(UINT hit, CPoint point);
  afx_msg void OnNcMouseMove(UINT hit, CPoint point);
  afx_msg void OnNcMouseLeave();
  DECLARE_MESSAGE_MAP()

 private:
  SkinCaptionView View();
};

// Skinned dialog base: its own flat caption with icon, title and caption buttons,
// a thin frame, resize borders and (full build) a self-drawn menu bar.
// The workbench build (MFCKIT_WORKBENCH) has no menu bar, blue colours, the inner
// margin as resize border and a rounded window region.
#pragma once

#include <mfckit/BaseMenu.h>
#include <mfckit/SkinCaption.h>
#include <mfckit/metrics.h>

#include <memory>
#include <vector>

// One top-level item of the self-drawn menu bar: its place on the bar, in
// window-relative coordinates, and its text as the menu gives it.
struct MenuBarItem {
  RECT m_rect;  // (0, 0, 0, 0) until laid out
  CString m_strText;
};

class CBaseDialogEx : public CDialogEx {
 public:
  explicit CBaseDialogEx(UINT idTemplate, CWnd* parent = nullptr);
  ~CBaseDialogEx() override;

  void SetTitle(const CString& title);
  void LayoutCaption();
  afx_msg void OnNcPaint();
#ifndef MFCKIT_WORKBENCH
  BOOL LoadMenuBar(UINT menuId);
  BOOL SetMenuBar(UINT menuId) { return LoadMenuBar(menuId); }
#endif
  BOOL PreTranslateMessage(MSG* msg) override;

  CString m_strTitle;
  BOOL m_bFirstSize = TRUE;
  COLORREF m_clrCaption;
  COLORREF m_clrFrame;
  COLORREF m_clrTitleText;
  CRect m_rcIcon;
  CRect m_rcTitle;
  CRect m_rcMinBtn, m_rcMaxBtn, m_rcCloseBtn;
  BOOL m_bMinBox = FALSE, m_bMaxBox = FALSE, m_bCloseBox = TRUE;
  BOOL& m_bCloseButton = m_bCloseBox;
  BOOL m_bMinHot = FALSE, m_bMaxHot = FALSE, m_bCloseHot = FALSE;
#ifndef MFCKIT_WORKBENCH
  CBaseMenu* m_pMenu;
  UINT m_nMenuID = 0;
  UINT m_nMenuCmdBase = 32771;
  std::vector<MenuBarItem*> m_menuBarItems;
  int m_nHotMenu = -1;
  BOOL m_bMenuTracking = FALSE;
  BOOL m_bHasMenuBar = FALSE;
  COLORREF m_clrMenuHot = RGB(194, 226, 255);
  COLORREF m_clrMenuBar = RGB(240, 240, 240);

  void LayoutMenuBar();
  void DrawMenuBar(CDC* dc);
  int MenuItemFromPoint(CPoint windowPoint) const;
  void OpenMenuBarPopup(int index);
  void FreeMenuBarItems();
#else
  CRgn m_rgnWindow;
#endif

  afx_msg void OnGetMinMaxInfo(MINMAXINFO* mmi);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
  afx_msg BOOL OnNcActivate(BOOL active);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT hit, CPoint point);
  afx_msg void OnNcLButtonDown(UINT hit, CPoint point);
  afx_msg void OnNcLButtonUp(UINT hit, CPoint point);
  afx_msg void OnNcMouseMove(UINT hit, CPoint point);
  afx_msg void OnNcMouseLeave();
  afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);

 private:
  CPoint ToWindow(CPoint screen) const;
  SkinCaptionView View();
  DECLARE_MESSAGE_MAP()
};

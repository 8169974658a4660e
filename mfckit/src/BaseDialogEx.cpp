/*
 * Runs the non-client area of a skinned dialog: it takes room for caption and frame out of the
 * client area, lays the caption out on size changes and repaints it when a hot or active state
 * changes. Caption work goes to the shared SkinCaption functions through View(). In the full build
 * LoadMenuBar fills a menu the dialog owns and LayoutMenuBar places its items. The mouse handlers
 * keep m_nHotMenu, which DrawMenuBar highlights and OpenMenuBarPopup opens, so it must be set
 * before either is called.
 */
#include <mfckit/BaseDialogEx.h>
#include <mfckit/resources.h>

namespace {
#ifdef MFCKIT_WORKBENCH
constexpr COLORREF kCaption = RGB(40, 117, 226);
constexpr COLORREF kTitleText = RGB(0, 0, 0);
// A function and not a constant, because g_kitMetrics may be scaled when the first dialog is
// constructed.
int BorderMargin() { return g_kitMetrics.CaptionInnerMargin; }
#else
constexpr COLORREF kCaption = RGB(100, 100, 100);
constexpr COLORREF kTitleText = RGB(255, 255, 255);
int BorderMargin() { return g_kitMetrics.ResizeMargin; }
#endif
}  // namespace

BEGIN_MESSAGE_MAP(CBaseDialogEx, CDialogEx)
  ON_WM_GETMINMAXINFO()
  ON_WM_SIZE()
  ON_WM_NCCALCSIZE()
  ON_WM_NCACTIVATE()
  ON_WM_NCHITTEST()
  ON_WM_NCLBUTTONDBLCLK()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_NCLBUTTONUP()
  ON_WM_NCMOUSEMOVE()
  ON_WM_NCMOUSELEAVE()
  ON_WM_NCPAINT()
  ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

CBaseDialogEx::CBaseDialogEx(UINT idTemplate, CWnd* parent)
    : CDialogEx(idTemplate, parent), m_clrCaption(kCaption), m_clrFrame(kCaption), m_clrTitleText(kTitleText) {
  ScaleKitMetricsOnce(AppDpiScale());
#ifndef MFCKIT_WORKBENCH
  m_pMenu = new CBaseMenu;
#endif
}

CBaseDialogEx::~CBaseDialogEx() {
#ifndef MFCKIT_WORKBENCH
  FreeMenuBarItems();
  delete m_pMenu;
#endif
}

// Non-client messages bring screen points, while the caption and menu rectangles count from the
// window's corner. With the window at (300, 200), (310, 205) becomes (10, 5).
CPoint CBaseDialogEx::ToWindow(CPoint screen) const {
  CRect rc;
  GetWindowRect(&rc);
  return CPoint(screen.x - rc.left, screen.y - rc.top);
}

void CBaseDialogEx::SetTitle(const CString& title) {
  m_strTitle = title;
  OnNcPaint();
}

// Filled by position, so the order must match the fields of SkinCaptionView. Rectangles and hot
// flags are references that the skin functions write through; box flags and colours are copies, so
// make a new view for each call.
SkinCaptionView CBaseDialogEx::View() {
  return {this, m_strTitle, m_rcIcon, m_rcTitle, m_rcMinBtn, m_rcMaxBtn, m_rcCloseBtn,
          m_bMinBox, m_bMaxBox, m_bCloseBox, m_bMinHot, m_bMaxHot, m_bCloseHot,
          m_clrCaption, m_clrFrame, m_clrTitleText};
}

void CBaseDialogEx::LayoutCaption() {
  const KitMetrics& m = g_kitMetrics;
#ifdef MFCKIT_WORKBENCH
  LayoutSkinCaption(View(), m.FrameWidth + m.CaptionInnerMargin, m.CaptionInnerMargin);
#else
  LayoutSkinCaption(View(), m.ResizeMargin + m.FrameWidth, m.ResizeMargin);
#endif
}

void CBaseDialogEx::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
  const KitMetrics& m = g_kitMetrics;
  if (calcValidRects && params) {
    // rgrc[0] comes in as the window rectangle and leaves as the client area. At 96 dpi a 300 x
    // 200 window with a menu bar keeps 296 x 146: 28 + 24 off the top, 2 off the other sides.
    RECT& r = params->rgrc[0];
    r.top += m.CaptionHeight;
#ifndef MFCKIT_WORKBENCH
    if (m_bHasMenuBar) r.top += m.MenuBarHeight;
#endif
    r.left += m.FrameWidth;
    r.right -= m.FrameWidth;
    r.bottom -= m.FrameWidth;
  }
  CDialogEx::OnNcCalcSize(calcValidRects, params);
}

void CBaseDialogEx::OnSize(UINT type, int cx, int cy) {
  CDialogEx::OnSize(type, cx, cy);
  const KitMetrics& m = g_kitMetrics;
  if (m_bFirstSize) {
    // Cleared before MoveWindow, which can bring another WM_SIZE back into this handler.
    m_bFirstSize = FALSE;
    CRect rc;
    GetWindowRect(&rc);
    // Grows the window so that the client area keeps its first size: 200 x 60 needs 204 x 90 at 96
    // dpi.
    MoveWindow(rc.left, rc.top, cx + 2 * m.FrameWidth, cy + m.CaptionHeight + m.FrameWidth);
  }
#ifdef MFCKIT_WORKBENCH
  if (type != SIZE_MINIMIZED && type != SIZE_MAXHIDE && m_hWnd) SetSkinRoundRegion(this, m_rgnWindow);
#endif
  LayoutCaption();
  OnNcPaint();
}

void CBaseDialogEx::OnGetMinMaxInfo(MINMAXINFO* mmi) {
  SkinMinMaxInfo(mmi);
  CDialogEx::OnGetMinMaxInfo(mmi);
}

LRESULT CBaseDialogEx::OnNcHitTest(CPoint point) {
  LRESULT hit = HTNOWHERE;
  // The drag band takes in the menu bar, 28 + 24 = 52 pixels at 96 dpi, so presses on its items
  // reach OnNcLButtonDown.
  if (SkinHitTest(View(), point, BorderMargin(), g_kitMetrics.CaptionHeight + g_kitMetrics.MenuBarHeight, hit))
    return hit;
  return CDialogEx::OnNcHitTest(point);
}

void CBaseDialogEx::OnNcLButtonDblClk(UINT hit, CPoint point) {
  if (m_rcTitle.PtInRect(ToWindow(point)) && m_bMaxBox) {
    SendMessage(WM_SYSCOMMAND, IsZoomed() ? SC_RESTORE : SC_MAXIMIZE, MAKELPARAM(point.x, point.y));
    OnNcPaint();
    return;
  }
  CDialogEx::OnNcLButtonDblClk(hit, point);
}

void CBaseDialogEx::OnNcLButtonDown(UINT hit, CPoint point) {
  if (SkinOnButton(View(), point)) return;  // the button acts on release
#ifndef MFCKIT_WORKBENCH
  CPoint pt = ToWindow(point);
#endif
  if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
    // SC_SIZE takes the edge as 1 to 8 in its low bits, and the hit codes run from HTLEFT = 10 to
    // HTBOTTOMRIGHT = 17. HTBOTTOM, 15, gives 6.
    SendMessage(WM_SYSCOMMAND, SC_SIZE + (hit - 9), MAKELPARAM(point.x, point.y));
#ifdef MFCKIT_WORKBENCH
    CDialogEx::OnNcLButtonDown(hit, point);
    return;
#endif
  }
#ifndef MFCKIT_WORKBENCH
  m_nHotMenu = MenuItemFromPoint(pt);
  if (m_nHotMenu != -1) {
    m_bMenuTracking = TRUE;
    // Painted first, because TrackPopupMenu does not return until the popup closes and the
    // highlight would come too late.
    OnNcPaint();
    OpenMenuBarPopup(m_nHotMenu);
    return;
  }
#endif
  CDialogEx::OnNcLButtonDown(hit, point);
}

void CBaseDialogEx::OnNcLButtonUp(UINT hit, CPoint point) {
  bool gone = false;
  if (SkinButtonUp(View(), point, gone)) {
    // After a close the window may no longer exist, so it is not painted.
    if (!gone) OnNcPaint();
    return;
  }
  CDialogEx::OnNcLButtonUp(hit, point);
}

void CBaseDialogEx::OnNcMouseMove(UINT hit, CPoint point) {
#ifndef MFCKIT_WORKBENCH
  CPoint pt = ToWindow(point);
  if (m_bHasMenuBar) {
    int index = MenuItemFromPoint(pt);
    if (index != m_nHotMenu) {
      m_nHotMenu = index;
      OnNcPaint();
      // Once a press has started tracking, moving to another item opens its popup. Off the items
      // index is -1, which OpenMenuBarPopup ignores.
      if (m_bMenuTracking) OpenMenuBarPopup(index);
    }
  }
#endif
  if (SkinHotUpdate(View(), point)) OnNcPaint();
  CDialogEx::OnNcMouseMove(hit, point);
}

void CBaseDialogEx::OnNcMouseLeave() {
  bool changed = m_bMinHot || m_bMaxHot || m_bCloseHot;
  m_bMinHot = m_bMaxHot = m_bCloseHot = FALSE;
#ifndef MFCKIT_WORKBENCH
  if (m_nHotMenu != -1) {
    m_nHotMenu = -1;
    changed = true;
  }
#endif
  if (changed) OnNcPaint();
  CDialogEx::OnNcMouseLeave();
}

BOOL CBaseDialogEx::OnNcActivate(BOOL active) {
#ifndef MFCKIT_WORKBENCH
  m_bMenuTracking = FALSE;
  m_nHotMenu = -1;
#endif
  OnNcPaint();
  return CDialogEx::OnNcActivate(active);
}

BOOL CBaseDialogEx::PreTranslateMessage(MSG* msg) {
#ifndef MFCKIT_WORKBENCH
  // A press in the client area, on a child control too, ends menu tracking; the message still goes
  // on to its target.
  if (msg->message == WM_LBUTTONDOWN && m_bMenuTracking) {
    m_bMenuTracking = FALSE;
    m_nHotMenu = -1;
    OnNcPaint();
  }
#endif
  return CDialogEx::PreTranslateMessage(msg);
}

void CBaseDialogEx::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  CDialogEx::OnInitMenuPopup(popup, index, sysMenu);
  if (!sysMenu) UpdateMenuItems(popup, this, FALSE);
}

void CBaseDialogEx::OnNcPaint() {
  if (!GetSafeHwnd()) return;
  // The icon may be set after the last layout, so an empty icon rectangle is checked again here.
  if (m_rcIcon.IsRectEmpty() && SendMessage(WM_GETICON, ICON_BIG)) LayoutCaption();
  PaintSkinCaption(View());
#ifndef MFCKIT_WORKBENCH
  if (m_bHasMenuBar) {
    CWindowDC dc(this);
    DrawMenuBar(&dc);
  }
#endif
}

#ifndef MFCKIT_WORKBENCH
BOOL CBaseDialogEx::LoadMenuBar(UINT menuId) {
  // Kept before the flag is reset: replacing a shown menu leaves the window size alone, while a
  // first one adds the bar's height so that the client area does not shrink.
  BOOL wasShown = m_bHasMenuBar;
  m_nMenuID = menuId;
  m_nMenuCmdBase = 32771;
  m_bHasMenuBar = FALSE;
  m_pMenu->Detach();
  FreeMenuBarItems();
  if (!m_pMenu->LoadMenu(menuId)) return FALSE;
  m_bHasMenuBar = TRUE;
  UINT count = m_pMenu->GetMenuItemCount();
  for (UINT p = 0; p < count; ++p) {
    auto* item = new MenuBarItem;
    m_pMenu->GetMenuString(p, item->m_strText, MF_BYPOSITION);
    m_menuBarItems.push_back(item);
  }
  LayoutMenuBar();
  if (wasShown) {
    OnNcPaint();
  } else if (m_hWnd) {
    CRect rc;
    GetWindowRect(&rc);
    MoveWindow(rc.left, rc.top, rc.Width(), rc.Height() + g_kitMetrics.MenuBarHeight);
  }
  return TRUE;
}

void CBaseDialogEx::LayoutMenuBar() {
  const KitMetrics& m = g_kitMetrics;
  int x = m.FrameWidth;
  for (MenuBarItem* item : m_menuBarItems) {
    int w = GetCaptionTextWidth(item->m_strText);
    // Each item is its text width plus 10. Widths of 30 and 40 give 2..42 and 42..92 at 96 dpi.
    item->m_rect = CRect(x, m.CaptionHeight, x + w + 10, m.CaptionHeight + m.MenuBarHeight);
    x = item->m_rect.right;
  }
}

void CBaseDialogEx::DrawMenuBar(CDC* dc) {
  const KitMetrics& m = g_kitMetrics;
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(m.FrameWidth, m.CaptionHeight, client.Width(), m.MenuBarHeight, m_clrMenuBar);
  CFont* oldFont = g_fontCaption.m_hObject ? dc->SelectObject(&g_fontCaption) : nullptr;
  dc->SetBkMode(TRANSPARENT);
  for (size_t i = 0; i < m_menuBarItems.size(); ++i) {
    CRect rc = m_menuBarItems[i]->m_rect;
    dc->FillSolidRect(&rc, static_cast<int>(i) == m_nHotMenu ? m_clrMenuHot : m_clrMenuBar);
    dc->DrawText(m_menuBarItems[i]->m_strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (oldFont) dc->SelectObject(oldFont);
}

int CBaseDialogEx::MenuItemFromPoint(CPoint windowPoint) const {
  int found = -1;
  // PtInRect leaves out the right and bottom edges, so a point on the border of two items belongs
  // to the right one.
  for (size_t i = 0; i < m_menuBarItems.size(); ++i)
    if (CRect(m_menuBarItems[i]->m_rect).PtInRect(windowPoint)) found = static_cast<int>(i);
  return found;
}

void CBaseDialogEx::OpenMenuBarPopup(int index) {
  if (index < 0 || index >= static_cast<int>(m_menuBarItems.size())) return;
  m_pMenu->MakeOwnerDrawn(m_pMenu, m_nMenuCmdBase, TRUE);
  // The check above is on index but the lookup uses m_nHotMenu; both callers set the two equal
  // first.
  CMenu* sub = m_pMenu->GetSubMenu(m_nHotMenu);
  if (!sub) return;
  CRect rcWnd;
  GetWindowRect(&rcWnd);
  const RECT& rc = m_menuBarItems[static_cast<size_t>(m_nHotMenu)]->m_rect;
  sub->TrackPopupMenu(TPM_RIGHTBUTTON, rc.left + rcWnd.left, rc.bottom + rcWnd.top, this);
}

void CBaseDialogEx::FreeMenuBarItems() {
  for (MenuBarItem* item : m_menuBarItems) delete item;
  // Emptied so that a later call, such as the destructor's after LoadMenuBar, does not delete the
  // items twice.
  m_menuBarItems.clear();
}
#endif

/*
 * Gives a property sheet a caption that it draws itself in place of the system one. Start-up
 * removes WS_CAPTION, the non-client calculation reserves the space, and the first size message
 * fits the window around its client area. Size changes lay out the caption rectangles, which
 * painting, hit testing and the mouse handlers then share through View(). Mouse input that the
 * skin functions do not claim goes on to CPropertySheet.
 */
#include "BasePropertySheet.h"

BEGIN_MESSAGE_MAP(CBasePropertySheet, CPropertySheet)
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

namespace {
constexpr char kSystemCaption[] =
    "Board Configuration-";  // string resource 104: the window text only
}

CBasePropertySheet::CBasePropertySheet() : CPropertySheet(kSystemCaption, nullptr, 0) {
  ScaleKitMetricsOnce(AppDpiScale());
}

CBasePropertySheet::~CBasePropertySheet() { m_rgnWindow.DeleteObject(); }

// The values are matched by position, and neighbours often share a type, so two swapped rectangles
// or flags would still compile.
SkinCaptionView CBasePropertySheet::View() {
  return {this,         m_strTitle,   m_rcIcon,   m_rcTitle,     m_rcMinBtn, m_rcMaxBtn,
          m_rcCloseBtn, m_bMinBox,    m_bMaxBox,  m_bCloseBox,   m_bMinHot,  m_bMaxHot,
          m_bCloseHot,  m_clrCaption, m_clrFrame, m_clrTitleText};
}

void CBasePropertySheet::LayoutCaption() {
  const KitMetrics& m = g_kitMetrics;
  LayoutSkinCaption(View(), m.FrameWidth + m.CaptionInnerMargin, m.CaptionInnerMargin);
}

void CBasePropertySheet::OnNcPaint() {
  if (!GetSafeHwnd()) return;
  // An empty icon rectangle on a window that has a big icon means the caption was laid out without
  // it, so the layout is repeated first.
  if (m_rcIcon.IsRectEmpty() && SendMessage(WM_GETICON, ICON_BIG)) LayoutCaption();
  PaintSkinCaption(View());
}

BOOL CBasePropertySheet::OnInitDialog() {
  CPropertySheet::OnInitDialog();
  ModifyStyle(WS_CAPTION, 0);
  SendMessage(WM_SIZE, 0, 0);
  return TRUE;
}

void CBasePropertySheet::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
  const KitMetrics& m = g_kitMetrics;
  if (calcValidRects && params) {
    RECT& r = params->rgrc[0];
    // The proposed rectangle is adjusted before the base takes off its own border. With
    // CaptionHeight 30 and FrameWidth 4, the top moves down 25 and the other sides move out 3, so
    // a default border of 4 would leave 1 pixel at the sides.
    r.top += m.CaptionHeight - m.FrameWidth - 1;
    r.left += 1 - m.FrameWidth;
    r.right += m.FrameWidth - 1;
    r.bottom += m.FrameWidth - 1;
  }
  CPropertySheet::OnNcCalcSize(calcValidRects, params);
}

BOOL CBasePropertySheet::OnNcActivate(BOOL active) {
  OnNcPaint();
  return CPropertySheet::OnNcActivate(active);
}

void CBasePropertySheet::OnSize(UINT type, int cx, int cy) {
  CPropertySheet::OnSize(type, cx, cy);
  const KitMetrics& m = g_kitMetrics;
  if (m_bFirstSize) {
    // Cleared before MoveWindow, which sends another WM_SIZE into this handler; otherwise the
    // sheet would be enlarged again inside the call.
    m_bFirstSize = FALSE;
    // The sheet sends itself a WM_SIZE without sizes: the client gives them.
    CRect rc, client;
    GetWindowRect(&rc);
    GetClientRect(&client);
    MoveWindow(rc.left, rc.top, client.Width() + 2 * m.FrameWidth,
               client.Height() + m.CaptionHeight + m.FrameWidth);
  }
  if (type != SIZE_MINIMIZED && type != SIZE_MAXHIDE && m_hWnd)
    SetSkinRoundRegion(this, m_rgnWindow);
  LayoutCaption();
  OnNcPaint();
}

// As the skinned dialogs: a popup's items are enabled by the sheet's command handlers.
void CBasePropertySheet::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  CPropertySheet::OnInitMenuPopup(popup, index, sysMenu);
  if (!sysMenu) UpdateMenuItems(popup, this, FALSE);
}

void CBasePropertySheet::OnGetMinMaxInfo(MINMAXINFO* mmi) {
  SkinMinMaxInfo(mmi);
  CPropertySheet::OnGetMinMaxInfo(mmi);
}

LRESULT CBasePropertySheet::OnNcHitTest(CPoint point) {
  LRESULT hit = HTNOWHERE;
  const KitMetrics& m = g_kitMetrics;
  if (SkinHitTest(View(), point, m.CaptionInnerMargin, m.CaptionHeight + m.MenuBarHeight, hit))
    return hit;
  return CPropertySheet::OnNcHitTest(point);
}

void CBasePropertySheet::OnNcLButtonDblClk(UINT hit, CPoint point) {
  CRect rc;
  GetWindowRect(&rc);
  // Non-client messages carry screen coordinates, while m_rcTitle is relative to the window's
  // corner, so the corner is subtracted.
  if (m_bMaxBox && m_rcTitle.PtInRect(CPoint(point.x - rc.left, point.y - rc.top))) {
    SendMessage(WM_SYSCOMMAND, IsZoomed() ? SC_RESTORE : SC_MAXIMIZE, MAKELPARAM(point.x, point.y));
    OnNcPaint();
    return;
  }
  CPropertySheet::OnNcLButtonDblClk(hit, point);
}

void CBasePropertySheet::OnNcLButtonDown(UINT hit, CPoint point) {
  if (SkinOnButton(View(), point)) return;  // the button acts on release
  // The system command wants the border direction in its low bits: HTLEFT (10) gives 1 and
  // HTBOTTOMRIGHT (17) gives 8.
  if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
    SendMessage(WM_SYSCOMMAND, SC_SIZE + (hit - 9), MAKELPARAM(point.x, point.y));
  CPropertySheet::OnNcLButtonDown(hit, point);
}

void CBasePropertySheet::OnNcLButtonUp(UINT hit, CPoint point) {
  bool gone = false;
  if (SkinButtonUp(View(), point, gone)) {
    if (!gone) OnNcPaint();
    return;
  }
  CPropertySheet::OnNcLButtonUp(hit, point);
}

void CBasePropertySheet::OnNcMouseMove(UINT hit, CPoint point) {
  if (SkinHotUpdate(View(), point)) OnNcPaint();
  CPropertySheet::OnNcMouseMove(hit, point);
}

void CBasePropertySheet::OnNcMouseLeave() {
  // Read before the flags are cleared, so that leaving without a hot button causes no repaint.
  const bool changed = m_bMinHot || m_bMaxHot || m_bCloseHot;
  m_bMinHot = m_bMaxHot = m_bCloseHot = FALSE;
  if (changed) OnNcPaint();
  CPropertySheet::OnNcMouseLeave();
}

/*
 * Draws a frame window's caption and border itself and answers the mouse there in place of the
 * system. OnNcCalcSize reserves the strip around the client area, LayoutCaption places the icon,
 * title and button rectangles in window coordinates, and OnNcPaint passes them with the hot flags
 * to PaintSkinCaption. The mouse handlers convert screen points with ToWindow and test them
 * against the same rectangles, so the layout must be current before a click is judged; OnSize
 * renews it. Many handlers repaint because default processing may draw over the caption.
 */
#include "BaseFrameWndEx.h"

namespace grabstudio {

using namespace mfc;

IMPLEMENT_DYNCREATE(CBaseFrameWndEx, CFrameWndEx)

BEGIN_MESSAGE_MAP(CBaseFrameWndEx, CFrameWndEx)
ON_WM_NCPAINT()
ON_WM_NCCALCSIZE()
ON_WM_NCHITTEST()
ON_WM_GETMINMAXINFO()
ON_WM_NCACTIVATE()
ON_WM_NCLBUTTONDBLCLK()
ON_WM_NCLBUTTONDOWN()
ON_WM_NCLBUTTONUP()
ON_WM_NCMOUSEMOVE()
ON_WM_NCMOUSEHOVER()
ON_WM_NCMOUSELEAVE()
ON_WM_SIZE()
ON_WM_SYSCOMMAND()
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CBaseFrameWndEx::CBaseFrameWndEx() : m_cxMaxFrame(GetSystemMetrics(SM_CXFRAME)) {
  ScaleKitMetricsOnce(AppDpiScale());
}
CBaseFrameWndEx::~CBaseFrameWndEx() = default;

CPoint CBaseFrameWndEx::ToWindow(CPoint screen) const {
  CRect rc;
  GetWindowRect(&rc);
  return CPoint(screen.x - rc.left, screen.y - rc.top);
}

// A closing menu, a new window text and the system's own caption and frame drawing (the theme
// messages 0x00AE and 0x00AF) would leave the skinned caption overdrawn.
LRESULT CBaseFrameWndEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  constexpr UINT kThemeCaption = 0x00AE, kThemeFrame = 0x00AF;
  if (message == kThemeCaption || message == kThemeFrame) {
    OnNcPaint();
    return 0;
  }
  if (message == WM_UNINITMENUPOPUP) OnNcPaint();
  // The base class runs first, so that OnNcPaint, which reads the window text, finds the new
  // title.
  const LRESULT result = CFrameWndEx::WindowProc(message, wParam, lParam);
  // The system repaints only the captions it draws itself: a new title
  // (another document, an opened image) is painted here at once.
  if (message == WM_SETTEXT) OnNcPaint();
  return result;
}

BOOL CBaseFrameWndEx::OnCreateClient(CREATESTRUCT* cs, CCreateContext* context) {
  // WS_CAPTION consists of WS_BORDER and WS_DLGFRAME; the second is put back, so the window loses
  // its system caption and menu but keeps a frame style.
  ModifyStyle(WS_CAPTION | WS_SYSMENU, WS_DLGFRAME);
  return CFrameWnd::OnCreateClient(cs, context);
}

// Buttons are placed from the right edge inwards and a disabled one takes no room. In a window
// 1000 wide with a side of 4, buttons of 30 and a margin of 5, close spans 966 to 996, maximize
// 931 to 961, minimize 896 to 926, and the title ends at 891.
void CBaseFrameWndEx::LayoutCaption() {
  const KitMetrics& m = g_kitMetrics;
  CRect rc;
  GetWindowRect(&rc);
  const int s = Side(), y0 = (m.CaptionHeight - m.CaptionButtonWidth) / 2 + Dy();
  int titleLeft = s;
  if (m_hWnd && SendMessage(WM_GETICON, ICON_SMALL)) {
    m_rcIcon.SetRect(s, y0, s + m.CaptionButtonWidth, y0 + m.CaptionButtonHeight);
    titleLeft = m_rcIcon.right + 5;
  }
  int x = rc.Width() - s;
  struct Button {
    BOOL on;
    CRect* rc;
  } buttons[] = {{m_bCloseBox, &m_rcCloseBtn}, {m_bMaxBox, &m_rcMaxBtn}, {m_bMinBox, &m_rcMinBtn}};
  for (auto& b : buttons) {
    if (!b.on) {
      b.rc->SetRectEmpty();
      continue;
    }
    b.rc->SetRect(x - m.CaptionButtonWidth, y0, x, y0 + m.CaptionButtonHeight);
    x -= m.CaptionButtonWidth + m.CaptionInnerMargin;
  }
  m_rcTitle.SetRect(titleLeft, y0, x, y0 + m.CaptionButtonWidth);
}

// On entry rgrc[0] is the proposed window rectangle, on return the client area. The base class is
// not called, since it would take off the system's own frame as well.
void CBaseFrameWndEx::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
  if (!calcValidRects || !params) return;
  const int s = Side();
  RECT& r = params->rgrc[0];
  r.top += g_kitMetrics.CaptionHeight + Dy();
  r.left += s, r.right -= s, r.bottom -= s;
}

void CBaseFrameWndEx::OnNcPaint() {
  if (!GetSafeHwnd()) return;
  // An icon that was set after the last layout has no rectangle yet, so the layout is made again
  // before painting.
  if (m_rcIcon.IsRectEmpty() && SendMessage(WM_GETICON, ICON_BIG)) LayoutCaption();
  GetWindowText(m_strTitle);
  PaintSkinCaption({this, m_strTitle, m_rcIcon, m_rcTitle, m_rcMinBtn, m_rcMaxBtn, m_rcCloseBtn, m_bMinBox,
                    m_bMaxBox, m_bCloseBox, m_bMinHot, m_bMaxHot, m_bCloseHot, m_clrCaption, m_clrFrame,
                    m_clrTitleText},
                   g_kitMetrics.CaptionHeight + Dy());
}

// Buttons are tested before the border, so a button near an edge does not resize the window. They
// report HTCAPTION, which brings their clicks to the non-client handlers here. The border counts
// only with a maximize box, and not at all while the window is maximized.
LRESULT CBaseFrameWndEx::OnNcHitTest(CPoint point) {
  const KitMetrics& m = g_kitMetrics;
  CRect rc;
  GetWindowRect(&rc);
  if (IsZoomed())
    return point.y < rc.top + m.CaptionHeight ? HTCAPTION : CFrameWndEx::OnNcHitTest(point);
  CPoint pt = ToWindow(point);
  if (m_rcCloseBtn.PtInRect(pt) || m_rcMinBtn.PtInRect(pt) || m_rcMaxBtn.PtInRect(pt))
    return HTCAPTION;
  if (m_bMaxBox)
    if (LRESULT hit = SkinBorderHit(rc, point, m.CaptionInnerMargin)) return hit;
  if (pt.y >= 0 && pt.y < m.CaptionHeight + m.MenuBarHeight) return HTCAPTION;
  return CFrameWndEx::OnNcHitTest(point);
}

void CBaseFrameWndEx::OnGetMinMaxInfo(MINMAXINFO* mmi) {
  CRect work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  mmi->ptMaxSize = {work.Width(), work.Height()};
  mmi->ptMaxTrackSize = mmi->ptMaxSize;
  mmi->ptMinTrackSize = {120, 120};
  CFrameWndEx::OnGetMinMaxInfo(mmi);
}

void CBaseFrameWndEx::ToggleMaximized() {
  SendMessage(WM_SYSCOMMAND, IsZoomed() ? SC_RESTORE : SC_MAXIMIZE);
  OnNcPaint();
}

// Default processing would draw the system caption. TRUE lets the change of activation go on.
BOOL CBaseFrameWndEx::OnNcActivate(BOOL) {
  OnNcPaint();
  return TRUE;
}

void CBaseFrameWndEx::OnNcLButtonDblClk(UINT hit, CPoint point) {
  if (m_bMaxBox && m_rcTitle.PtInRect(ToWindow(point))) {
    ToggleMaximized();
    return;
  }
  CFrameWndEx::OnNcLButtonDblClk(hit, point);
}

void CBaseFrameWndEx::OnNcLButtonDown(UINT hit, CPoint point) {
  CPoint pt = ToWindow(point);
  // A press on a button is swallowed: as HTCAPTION it would start the system's move loop, and
  // OnNcLButtonUp, which carries out the button, would not see the release.
  if (m_rcCloseBtn.PtInRect(pt) || m_rcMinBtn.PtInRect(pt) || m_rcMaxBtn.PtInRect(pt)) return;
  if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
    // The hit codes follow the order of the sizing directions: HTLEFT is 10 and gives SC_SIZE + 1,
    // HTBOTTOMRIGHT is 17 and gives SC_SIZE + 8.
    SendMessage(WM_SYSCOMMAND, SC_SIZE + (hit - 9), MAKELPARAM(point.x, point.y));
    return;
  }
  CFrameWndEx::OnNcLButtonDown(hit, point);
}

void CBaseFrameWndEx::OnNcLButtonUp(UINT hit, CPoint point) {
  CPoint pt = ToWindow(point);
  if (m_bCloseBox && m_rcCloseBtn.PtInRect(pt)) {
    SendMessage(WM_CLOSE);
    return;
  }
  if (m_bMaxBox && m_rcMaxBtn.PtInRect(pt)) {
    ToggleMaximized();
    return;
  }
  if (m_bMinBox && m_rcMinBtn.PtInRect(pt)) {
    SendMessage(WM_SYSCOMMAND, IsIconic() ? SC_RESTORE : SC_MINIMIZE);
    OnNcPaint();
    return;
  }
  CFrameWndEx::OnNcLButtonUp(hit, point);
}

void CBaseFrameWndEx::OnNcMouseMove(UINT hit, CPoint point) {
  // The hot buttons go cold when the pointer leaves the caption.
  if (!m_bTrackingNcLeave) {
    TRACKMOUSEEVENT request;
    request.dwFlags = TME_LEAVE | TME_NONCLIENT;
    request.hwndTrack = m_hWnd;
    // A leave notice is delivered once per request, so OnNcMouseLeave clears the flag and the next
    // move asks again.
    m_bTrackingNcLeave = TrackMouseEvent(&request);
  }
  CPoint pt = ToWindow(point);
  BOOL minHot = m_rcMinBtn.PtInRect(pt), maxHot = m_rcMaxBtn.PtInRect(pt),
       closeHot = m_rcCloseBtn.PtInRect(pt);
  if (minHot != m_bMinHot || maxHot != m_bMaxHot || closeHot != m_bCloseHot) {
    m_bMinHot = minHot, m_bMaxHot = maxHot, m_bCloseHot = closeHot;
    OnNcPaint();
  }
  CFrameWndEx::OnNcMouseMove(hit, point);
}

void CBaseFrameWndEx::OnNcMouseLeave() {
  m_bTrackingNcLeave = FALSE;
  if (m_bMinHot || m_bMaxHot || m_bCloseHot) {
    m_bMinHot = m_bMaxHot = m_bCloseHot = FALSE;
    OnNcPaint();
  }
  CFrameWndEx::OnNcMouseLeave();
}

void CBaseFrameWndEx::OnSize(UINT type, int cx, int cy) {
  CFrameWndEx::OnSize(type, cx, cy);
  if (type != SIZE_MINIMIZED && type != SIZE_MAXHIDE && m_hWnd) {
    CRect rc;
    GetWindowRect(&rc);
    m_rgnWindow.DeleteObject();
    // The region leaves out its right and bottom edge, hence the added 1.
    m_rgnWindow.CreateRoundRectRgn(0, 0, rc.Width() + 1, rc.Height() + 1, 5, 5);
    SetWindowRgn(static_cast<HRGN>(m_rgnWindow.m_hObject), TRUE);
  }
  LayoutCaption();
  OnNcPaint();
}

void CBaseFrameWndEx::OnSysCommand(UINT id, LPARAM lParam) {
  // The system uses the low four bits of the command itself, so they are masked off before the
  // comparison.
  if ((id & 0xFFF0) != SC_CLOSE) OnNcPaint();
  CFrameWnd::OnSysCommand(id, lParam);
}

void CBaseFrameWndEx::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CFrameWndEx::OnActivate(state, other, minimized);
  OnNcPaint();
}

}  // namespace grabstudio

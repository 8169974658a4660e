#include <mfckit/BaseDialogEx.h>
#include <mfckit/resources.h>

namespace {
#ifdef MFCKIT_WORKBENCH
constexpr COLORREF kCaption = RGB(40, 117, 226);
constexpr COLORREF kTitleText = RGB(0, 0, 0);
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

CPoint CBaseDialogEx::ToWindow(CPoint screen) const {
  CRect rc;
  GetWindowRect(&rc);
  return CPoint(screen.x - rc.left, screen.y - rc.top);
}

void CBaseDialogEx::SetTitle(const CString& title) {
  m_strTitle = title;
  OnNcPaint();
}

void CBaseDialogEx::LayoutCaption() {
  const KitMetrics& m = g_kitMetrics;
  CRect rc;
  GetWindowRect(&rc);
  int w = rc.Width();
  int y0 = (m.CaptionHeight - m.CaptionButtonWidth) / 2;
#ifdef MFCKIT_WORKBENCH
  int titleLeft = m.FrameWidth + m.CaptionInnerMargin;
  int gap = m.CaptionInnerMargin;
#else
  int titleLeft = m.ResizeMargin + m.FrameWidth;
  int gap = m.ResizeMargin;
#endif
  if (m_hWnd && const_cast<CBaseDialogEx*>(this)->SendMessage(WM_GETICON, ICON_SMALL)) {
    m_rcIcon.SetRect(m.FrameWidth, y0, m.FrameWidth + m.CaptionButtonWidth, m.CaptionHeight);
    titleLeft = m_rcIcon.right + gap;
  } else {
    m_rcIcon.SetRectEmpty();
  }
  int x = w - m.FrameWidth;
  struct Button { BOOL on; CRect* rc; } buttons[] = {
      {m_bCloseBox, &m_rcCloseBtn}, {m_bMaxBox, &m_rcMaxBtn}, {m_bMinBox, &m_rcMinBtn}};
  for (auto& b : buttons) {
    if (!b.on) { b.rc->SetRectEmpty(); continue; }
    b.rc->SetRect(x - m.CaptionButtonWidth, y0, x, y0 + m.CaptionButtonHeight);
    x -= m.CaptionButtonWidth + m.FrameWidth;
  }
  m_rcTitle.SetRect(titleLeft, 0, x, m.CaptionHeight);
}

void CBaseDialogEx::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
  const KitMetrics& m = g_kitMetrics;
  if (calcValidRects && params) {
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
    m_bFirstSize = FALSE;
    CRect rc;
    GetWindowRect(&rc);
    MoveWindow(rc.left, rc.top, cx + 2 * m.FrameWidth, cy + m.CaptionHeight + m.FrameWidth);
  }
#ifdef MFCKIT_WORKBENCH
  if (type != SIZE_MINIMIZED && type != SIZE_MAXHIDE && m_hWnd) {
    CRect rc;
    GetWindowRect(&rc);
    m_rgnWindow.DeleteObject();
    m_rgnWindow.CreateRoundRectRgn(0, 0, rc.Width() + 1, rc.Height() + 1, 5, 5);
    SetWindowRgn(static_cast<HRGN>(m_rgnWindow.m_hObject), TRUE);
  }
#endif
  LayoutCaption();
  OnNcPaint();
}

void CBaseDialogEx::OnGetMinMaxInfo(MINMAXINFO* mmi) {
  CRect work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  mmi->ptMaxSize = {work.Width(), work.Height() + g_kitMetrics.FrameWidth};
  mmi->ptMaxTrackSize = mmi->ptMaxSize;
  mmi->ptMinTrackSize = {120, 120};
  CDialogEx::OnGetMinMaxInfo(mmi);
}

LRESULT CBaseDialogEx::OnNcHitTest(CPoint point) {
  const KitMetrics& m = g_kitMetrics;
  CRect rc;
  GetWindowRect(&rc);
  if (IsZoomed()) {
    CRect band = rc;
    band.bottom = band.top + m.CaptionHeight;
    if (band.PtInRect(point)) return HTCAPTION;
    return CDialogEx::OnNcHitTest(point);
  }
  CPoint pt = ToWindow(point);
  if ((m_bCloseBox && m_rcCloseBtn.PtInRect(pt)) || (m_bMinBox && m_rcMinBtn.PtInRect(pt)) ||
      (m_bMaxBox && m_rcMaxBtn.PtInRect(pt)))
    return HTCAPTION;
  if (m_bMaxBox) {
    int b = BorderMargin();
    int x = point.x, y = point.y;
    if (x < rc.left + b) return y < rc.top + b ? HTTOPLEFT : y < rc.bottom - b ? HTLEFT : HTBOTTOMLEFT;
    if (x >= rc.right - b) return y < rc.top + b ? HTTOPRIGHT : y < rc.bottom - b ? HTRIGHT : HTBOTTOMRIGHT;
    if (y < rc.top + b) return HTTOP;
    if (y >= rc.bottom - b) return HTBOTTOM;
  }
  if (pt.y >= 0 && pt.y < m.CaptionHeight + m.MenuBarHeight) return HTCAPTION;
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
  CPoint pt = ToWindow(point);
  if ((m_bCloseBox && m_rcCloseBtn.PtInRect(pt)) || (m_bMinBox && m_rcMinBtn.PtInRect(pt)) ||
      (m_bMaxBox && m_rcMaxBtn.PtInRect(pt)))
    return;  // the button acts on release
  if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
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
    OnNcPaint();
    OpenMenuBarPopup(m_nHotMenu);
    return;
  }
#endif
  CDialogEx::OnNcLButtonDown(hit, point);
}

void CBaseDialogEx::OnNcLButtonUp(UINT hit, CPoint point) {
  CPoint pt = ToWindow(point);
  bool acted = false;
  if (m_bCloseBox && m_rcCloseBtn.PtInRect(pt)) {
    HWND self = m_hWnd;
    SendMessage(WM_CLOSE);
    if (!CWnd::FromHandle(self)) return;  // the window is gone
    acted = true;
  } else if (m_bMinBox && m_rcMinBtn.PtInRect(pt)) {
    SendMessage(WM_SYSCOMMAND, IsIconic() ? SC_RESTORE : SC_MINIMIZE);
    acted = true;
  } else if (m_bMaxBox && m_rcMaxBtn.PtInRect(pt)) {
    SendMessage(WM_SYSCOMMAND, IsZoomed() ? SC_RESTORE : SC_MAXIMIZE);
    acted = true;
  }
  if (acted) OnNcPaint();
  else CDialogEx::OnNcLButtonUp(hit, point);
}

void CBaseDialogEx::OnNcMouseMove(UINT hit, CPoint point) {
  CPoint pt = ToWindow(point);
#ifndef MFCKIT_WORKBENCH
  if (m_bHasMenuBar) {
    int index = MenuItemFromPoint(pt);
    if (index != m_nHotMenu) {
      m_nHotMenu = index;
      OnNcPaint();
      if (m_bMenuTracking) OpenMenuBarPopup(index);
    }
  }
#endif
  BOOL minHot = m_rcMinBtn.PtInRect(pt), maxHot = m_rcMaxBtn.PtInRect(pt), closeHot = m_rcCloseBtn.PtInRect(pt);
  if (minHot != m_bMinHot || maxHot != m_bMaxHot || closeHot != m_bCloseHot) {
    m_bMinHot = minHot;
    m_bMaxHot = maxHot;
    m_bCloseHot = closeHot;
    OnNcPaint();
  }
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
  if (sysMenu || !popup) return;
  UINT count = popup->GetMenuItemCount();
  for (UINT i = 0; i < count; ++i) {
    UINT id = popup->GetMenuItemID(static_cast<int>(i));
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    CCmdUI state;
    state.m_nID = id;
    state.m_nIndex = i;
    state.m_pMenu = popup;
    state.DoUpdate(this, FALSE);
  }
}

void CBaseDialogEx::DrawButton(CDC* dc, CDC* bitmapDc, const CRect& rc, UINT bitmapId) {
  CBitmap bmp;
  if (!bmp.LoadBitmap(bitmapId)) return;
  CBitmap* old = bitmapDc->SelectObject(&bmp);
  dc->StretchBlt(rc.left, rc.top, rc.Width(), rc.Height(), bitmapDc, 0, 0, 20, 20, SRCCOPY);
  bitmapDc->SelectObject(old);
}

void CBaseDialogEx::OnNcPaint() {
  if (!GetSafeHwnd()) return;
  const KitMetrics& m = g_kitMetrics;
  const KitResources& res = KitRes();
  CWindowDC dc(this);
  CRect rcWnd;
  GetWindowRect(&rcWnd);
  int w = rcWnd.Width(), h = rcWnd.Height();
  CDC mem;
  mem.CreateCompatibleDC(&dc);
  CBitmap canvas;
  canvas.CreateCompatibleBitmap(&dc, w, m.CaptionHeight);
  CBitmap* oldCanvas = mem.SelectObject(&canvas);
  mem.FillSolidRect(0, 0, w, m.CaptionHeight, m_clrCaption);
  if (HICON icon = reinterpret_cast<HICON>(SendMessage(WM_GETICON, ICON_BIG))) {
    if (m_rcIcon.IsRectEmpty()) LayoutCaption();
    mem.DrawIconEx(m_rcIcon.left, m_rcIcon.top, icon, m.CaptionButtonWidth, m.CaptionButtonHeight, 0, nullptr, DI_NORMAL);
  }
  CFont* oldFont = g_fontCaption.m_hObject ? mem.SelectObject(&g_fontCaption) : nullptr;
  mem.SetBkMode(TRANSPARENT);
  mem.SetTextColor(m_clrTitleText);
  CRect title = m_rcTitle;
  mem.DrawText(m_strTitle, &title, DT_VCENTER | DT_SINGLELINE);
  if (oldFont) mem.SelectObject(oldFont);
  CDC bitmapDc;
  bitmapDc.CreateCompatibleDC(&dc);
  if (m_bCloseBox) DrawButton(&mem, &bitmapDc, m_rcCloseBtn, m_bCloseHot ? res.closeBtnHot : res.closeBtn);
  if (m_bMaxBox) {
    bool zoomed = IsZoomed();
    DrawButton(&mem, &bitmapDc, m_rcMaxBtn, zoomed ? (m_bMaxHot ? res.restoreBtnHot : res.restoreBtn) : (m_bMaxHot ? res.maxBtnHot : res.maxBtn));
  }
  if (m_bMinBox) {
    bool iconic = IsIconic();
    DrawButton(&mem, &bitmapDc, m_rcMinBtn, iconic ? (m_bMinHot ? res.restoreBtnHot : res.restoreBtn) : (m_bMinHot ? res.minBtnHot : res.minBtn));
  }
  dc.BitBlt(0, 0, w, m.CaptionHeight, &mem, 0, 0, SRCCOPY);
  mem.SelectObject(oldCanvas);
  CPen pen(PS_SOLID, m.FrameWidth, m_clrFrame);
  CPen* oldPen = dc.SelectObject(&pen);
  CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
  dc.Rectangle(1, 0, w, h);
  dc.SelectObject(oldPen);
  if (oldBrush) dc.SelectObject(oldBrush);
#ifndef MFCKIT_WORKBENCH
  if (m_bHasMenuBar) DrawMenuBar(&dc);
#endif
}

#ifndef MFCKIT_WORKBENCH
BOOL CBaseDialogEx::LoadMenuBar(UINT menuId) {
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
  for (size_t i = 0; i < m_menuBarItems.size(); ++i)
    if (CRect(m_menuBarItems[i]->m_rect).PtInRect(windowPoint)) found = static_cast<int>(i);
  return found;
}

void CBaseDialogEx::OpenMenuBarPopup(int index) {
  if (index < 0 || index >= static_cast<int>(m_menuBarItems.size())) return;
  m_pMenu->MakeOwnerDrawn(m_pMenu, m_nMenuCmdBase, TRUE);
  CMenu* sub = m_pMenu->GetSubMenu(m_nHotMenu);
  if (!sub) return;
  CRect rcWnd;
  GetWindowRect(&rcWnd);
  const RECT& rc = m_menuBarItems[static_cast<size_t>(m_nHotMenu)]->m_rect;
  sub->TrackPopupMenu(TPM_RIGHTBUTTON, rc.left + rcWnd.left, rc.bottom + rcWnd.top, this);
}

void CBaseDialogEx::FreeMenuBarItems() {
  for (MenuBarItem* item : m_menuBarItems) delete item;
  m_menuBarItems.clear();
}
#endif

/*
 * Lays out, paints and operates a caption drawn by the kit instead of the system.
 * LayoutSkinCaption must run first and again after a change of width, icon or buttons, because
 * painting, hit tests and clicks rely on the rectangles it stores through the view. Those
 * rectangles are relative to the window's top left corner, while mouse points arrive in screen
 * coordinates and are converted by ToWindow. SkinHotUpdate changes the hot flags that
 * PaintSkinCaption reads to choose the button pictures.
 */
#include <mfckit/SkinCaption.h>
#include <mfckit/resources.h>

namespace {
CPoint ToWindow(const CWnd* wnd, CPoint screen) {
  CRect rc;
  wnd->GetWindowRect(&rc);
  return CPoint(screen.x - rc.left, screen.y - rc.top);
}

void DrawButton(CDC* dc, CDC* bitmapDc, const CRect& rc, UINT bitmapId) {
  CBitmap bmp;
  // If the bitmap can't be loaded, the button is skipped and the caption colour stays visible
  // there.
  if (!bmp.LoadBitmap(bitmapId)) return;
  CBitmap* old = bitmapDc->SelectObject(&bmp);
  // The source is read as 20 by 20 pixels, the size ButtonPicture draws, and stretched to the
  // scaled rectangle, for example 30 by 30 at scale 1.5.
  dc->StretchBlt(rc.left, rc.top, rc.Width(), rc.Height(), bitmapDc, 0, 0, 20, 20, SRCCOPY);
  bitmapDc->SelectObject(old);
}
}  // namespace

// The titleLeft argument counts only without a small icon; with one, the title starts gap pixels
// to the right of the icon.
void LayoutSkinCaption(const SkinCaptionView& v, int titleLeft, int gap) {
  const KitMetrics& m = g_kitMetrics;
  CRect rc;
  v.wnd->GetWindowRect(&rc);
  const int w = rc.Width();
  const int y0 = (m.CaptionHeight - m.CaptionButtonWidth) / 2;
  if (v.wnd->m_hWnd && v.wnd->SendMessage(WM_GETICON, ICON_SMALL)) {
    v.icon.SetRect(m.FrameWidth, y0, m.FrameWidth + m.CaptionButtonWidth, m.CaptionHeight);
    titleLeft = v.icon.right + gap;
  } else {
    v.icon.SetRectEmpty();
  }
  int x = w - m.FrameWidth;
  struct Button {
    BOOL on;
    CRect* rc;
  } buttons[] = {{v.closeBox, &v.closeBtn}, {v.maxBox, &v.maxBtn}, {v.minBox, &v.minBtn}};
  // Places the buttons from right to left. With width 400, frame 2 and buttons 20 wide, close
  // spans 378 to 398, maximize 356 to 376 and minimize 334 to 354. A button that is off gets an
  // empty rectangle and takes no room.
  for (auto& b : buttons) {
    if (!b.on) {
      b.rc->SetRectEmpty();
      continue;
    }
    b.rc->SetRect(x - m.CaptionButtonWidth, y0, x, y0 + m.CaptionButtonHeight);
    x -= m.CaptionButtonWidth + m.FrameWidth;
  }
  v.titleRc.SetRect(titleLeft, 0, x, m.CaptionHeight);
}

void PaintSkinCaption(const SkinCaptionView& v, int height) {
  const KitMetrics& m = g_kitMetrics;
  // Zero or a negative height stands for the plain caption height.
  if (height <= 0) height = m.CaptionHeight;
  const KitResources& res = KitRes();
  CWnd* wnd = v.wnd;
  CWindowDC dc(wnd);
  CRect rcWnd;
  wnd->GetWindowRect(&rcWnd);
  int w = rcWnd.Width(), h = rcWnd.Height();
  CDC mem;
  mem.CreateCompatibleDC(&dc);
  CBitmap canvas;
  canvas.CreateCompatibleBitmap(&dc, w, height);
  // The caption is composed in memory and copied in one step, so half-drawn stages don't flicker
  // on screen.
  CBitmap* oldCanvas = mem.SelectObject(&canvas);
  mem.FillSolidRect(0, 0, w, height, v.caption);
  if (HICON icon = reinterpret_cast<HICON>(wnd->SendMessage(WM_GETICON, ICON_BIG))) {
    // The layout leaves this rectangle empty when the window reports no small icon, and then no
    // icon is drawn.
    if (!v.icon.IsRectEmpty())
      mem.DrawIconEx(v.icon.left, v.icon.top, icon, m.CaptionButtonWidth, m.CaptionButtonHeight, 0,
                     nullptr, DI_NORMAL);
  }
  CFont* oldFont = g_fontCaption.m_hObject ? mem.SelectObject(&g_fontCaption) : nullptr;
  mem.SetBkMode(TRANSPARENT);
  mem.SetTextColor(v.titleText);
  CRect title = v.titleRc;
  mem.DrawText(v.title, &title, DT_VCENTER | DT_SINGLELINE);
  if (oldFont) mem.SelectObject(oldFont);
  CDC bitmapDc;
  bitmapDc.CreateCompatibleDC(&dc);
  if (v.closeBox)
    DrawButton(&mem, &bitmapDc, v.closeBtn, v.closeHot ? res.closeBtnHot : res.closeBtn);
  if (v.maxBox) {
    bool zoomed = wnd->IsZoomed();
    DrawButton(&mem, &bitmapDc, v.maxBtn,
               zoomed ? (v.maxHot ? res.restoreBtnHot : res.restoreBtn)
                      : (v.maxHot ? res.maxBtnHot : res.maxBtn));
  }
  if (v.minBox) {
    bool iconic = wnd->IsIconic();
    DrawButton(&mem, &bitmapDc, v.minBtn,
               iconic ? (v.minHot ? res.restoreBtnHot : res.restoreBtn)
                      : (v.minHot ? res.minBtnHot : res.minBtn));
  }
  dc.BitBlt(0, 0, w, height, &mem, 0, 0, SRCCOPY);
  // Takes the canvas out of the memory context before both are destroyed.
  mem.SelectObject(oldCanvas);
  CPen pen(PS_SOLID, m.FrameWidth, v.frame);
  CPen* oldPen = dc.SelectObject(&pen);
  // The null brush keeps Rectangle from filling the window's interior.
  CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
  // The pen is centred on the outline, so starting at 1 lets a pen 2 wide cover columns 0 and 1.
  dc.Rectangle(1, 0, w, h);
  dc.SelectObject(oldPen);
  if (oldBrush) dc.SelectObject(oldBrush);
}

// Corners are squares of the border size and win over the plain edges. For a window of 400 by 300
// at the origin and border 5, (4, 4) is top left and (0, 5) is left; x = 395 is right and 394 is
// not. HTNOWHERE is 0, which SkinHitTest uses as "no border".
LRESULT SkinBorderHit(const CRect& rc, CPoint point, int border) {
  const int x = point.x, y = point.y;
  if (x < rc.left + border) return y < rc.top + border ? HTTOPLEFT : y < rc.bottom - border ? HTLEFT : HTBOTTOMLEFT;
  if (x >= rc.right - border) return y < rc.top + border ? HTTOPRIGHT : y < rc.bottom - border ? HTRIGHT : HTBOTTOMRIGHT;
  if (y < rc.top + border) return HTTOP;
  if (y >= rc.bottom - border) return HTBOTTOM;
  return HTNOWHERE;
}

bool SkinOnButton(const SkinCaptionView& v, CPoint screen) {
  const CPoint pt = ToWindow(v.wnd, screen);
  return (v.closeBox && v.closeBtn.PtInRect(pt)) || (v.minBox && v.minBtn.PtInRect(pt)) ||
         (v.maxBox && v.maxBtn.PtInRect(pt));
}

// Returns true when hit holds the answer. On false hit still reads HTCAPTION, so the caller must
// ignore it and decide for itself.
bool SkinHitTest(const SkinCaptionView& v, CPoint point, int border, int dragBand, LRESULT& hit) {
  const KitMetrics& m = g_kitMetrics;
  CRect rc;
  v.wnd->GetWindowRect(&rc);
  // A maximized window has no resize borders: the caption band is the sole area claimed.
  if (v.wnd->IsZoomed()) {
    CRect band = rc;
    band.bottom = band.top + m.CaptionHeight;
    hit = HTCAPTION;
    return band.PtInRect(point);
  }
  const CPoint pt = ToWindow(v.wnd, point);
  hit = HTCAPTION;
  // Buttons are tested before the borders because they overlap. With a margin of 5, (397, 4) in a
  // window 400 wide lies in the corner zone but also on the close button.
  if (SkinOnButton(v, point)) return true;
  // The maximize box also marks the window as resizable; without it the edges give no resize
  // codes.
  if (v.maxBox) {
    if (const LRESULT border_hit = SkinBorderHit(rc, point, border)) {
      hit = border_hit;
      return true;
    }
  }
  return pt.y >= 0 && pt.y < dragBand;
}

bool SkinButtonUp(const SkinCaptionView& v, CPoint screen, bool& gone) {
  const CPoint pt = ToWindow(v.wnd, screen);
  gone = false;
  if (v.closeBox && v.closeBtn.PtInRect(pt)) {
    // The handle is saved first because WM_CLOSE may destroy the window. When gone comes back
    // true, the window behind the view must not be used again.
    HWND self = v.wnd->m_hWnd;
    v.wnd->SendMessage(WM_CLOSE);
    gone = !CWnd::FromHandle(self);
    return true;
  }
  if (v.minBox && v.minBtn.PtInRect(pt)) {
    v.wnd->SendMessage(WM_SYSCOMMAND, v.wnd->IsIconic() ? SC_RESTORE : SC_MINIMIZE);
    return true;
  }
  if (v.maxBox && v.maxBtn.PtInRect(pt)) {
    v.wnd->SendMessage(WM_SYSCOMMAND, v.wnd->IsZoomed() ? SC_RESTORE : SC_MAXIMIZE);
    return true;
  }
  return false;
}

// Returns true only if a flag changed, so a caller can skip needless repaints. Absent buttons need
// no check: their empty rectangles contain no point.
bool SkinHotUpdate(const SkinCaptionView& v, CPoint screen) {
  const CPoint pt = ToWindow(v.wnd, screen);
  const BOOL minHot = v.minBtn.PtInRect(pt), maxHot = v.maxBtn.PtInRect(pt),
             closeHot = v.closeBtn.PtInRect(pt);
  if (minHot == v.minHot && maxHot == v.maxHot && closeHot == v.closeHot) return false;
  v.minHot = minHot;
  v.maxHot = maxHot;
  v.closeHot = closeHot;
  return true;
}

void SetSkinRoundRegion(CWnd* wnd, CRgn& region) {
  CRect rc;
  wnd->GetWindowRect(&rc);
  region.DeleteObject();
  // The right and bottom edges of a region are exclusive, so the extra 1 keeps the last column and
  // row visible.
  region.CreateRoundRectRgn(0, 0, rc.Width() + 1, rc.Height() + 1, 5, 5);
  wnd->SetWindowRgn(static_cast<HRGN>(region.m_hObject), TRUE);
}

void SkinMinMaxInfo(MINMAXINFO* mmi) {
  CRect work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  // Limits a maximized window to the work area, with one frame width added to the height: 1920 by
  // 1040 and frame 2 give 1920 by 1042.
  mmi->ptMaxSize = {work.Width(), work.Height() + g_kitMetrics.FrameWidth};
  mmi->ptMaxTrackSize = mmi->ptMaxSize;
  mmi->ptMinTrackSize = {120, 120};
}

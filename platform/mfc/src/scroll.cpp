// Scroll bars: a window's own (WS_HSCROLL, WS_VSCROLL) and the scroll bar
// control. As in the window system, a bar reports what the user did and the
// window decides the position (SetScrollPos); only the thumb being dragged
// follows the mouse.
#include <mfc/controls.h>

#include "host.h"

#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace mfc {

namespace {

// Anything other than SB_HORZ counts as vertical, so callers must deal with SB_CTL first.
int BarIndex(int bar) { return bar == SB_HORZ ? 0 : 1; }

// The bar's state applied to its widget: Qt's maximum is the last position a
// page can start at.
void Sync(QScrollBar* b, const SCROLLINFO& si) {
  QSignalBlocker block(b);
  int page = static_cast<int>(si.nPage);
  // With a range of 0 to 99 and a page of 10 the last position is 99 - 9 = 90. A page of 0 or 1
  // leaves 99, and a page larger than the range leaves only nMin.
  int top = std::max(si.nMin, si.nMax - std::max(0, page - 1));
  b->setRange(si.nMin, top);
  b->setPageStep(std::max(1, page));
  b->setValue(std::clamp(si.nPos, si.nMin, top));
}

QScrollBar* NewBar(HWND h, Qt::Orientation o, QWidget* parent, bool control) {
  auto* b = new QScrollBar(o, parent);
  UINT msg = o == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL;
  // A control keeps its state in slot 0 whatever its orientation; a window's own bars use 0 for
  // horizontal and 1 for vertical. The reference lets the code below see what a handler changed
  // during send.
  auto state = [h, o, control]() -> SCROLLINFO& {
    return control ? h->scroll[0] : h->scroll[o == Qt::Horizontal ? 0 : 1];
  };
  auto send = [h, msg, control](int code, int pos) {
    // A control reports to its parent with its handle; a window's own bar to the window.
    CWnd* to = control ? (IsLiveWindow(h->parent) ? h->parent->wnd : nullptr) : h->wnd;
    if (to) to->SendMessage(msg, MAKEWPARAM(code, pos), control ? reinterpret_cast<LPARAM>(h) : 0);
  };
  QObject::connect(b, &QAbstractSlider::actionTriggered, [h, b, send, state](int action) {
    // The line and page codes have the same values for left and right as for up and down, so one
    // table serves both orientations. An action missing from it sends nothing.
    static const std::pair<int, int> codes[] = {
        {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN}, {QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
        {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN}, {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
        {QAbstractSlider::SliderToMinimum, SB_TOP}, {QAbstractSlider::SliderToMaximum, SB_BOTTOM},
        {QAbstractSlider::SliderMove, SB_THUMBTRACK}};
    for (auto& [a, code] : codes) {
      if (a != action) continue;
      // Stored before sending, so that the handler can read the drag position through
      // SIF_TRACKPOS. The position in wParam has only 16 bits.
      if (code == SB_THUMBTRACK) state().nTrackPos = b->sliderPosition();
      send(code, code == SB_THUMBTRACK ? b->sliderPosition() : state().nPos);
      // The handler may have destroyed the window, and the bar with it. Otherwise the slider goes
      // to nPos: Qt has moved the slider position but not yet taken it as the value, so a step
      // from 10 to 11 falls back to 10 unless the handler set a new position.
      if (!IsLiveWindow(h)) return;
      // The window moved the thumb (or not) through SetScrollPos.
      if (code != SB_THUMBTRACK) b->setSliderPosition(std::clamp(state().nPos, b->minimum(), b->maximum()));
    }
  });
  QObject::connect(b, &QAbstractSlider::sliderReleased, [h, b, send, state] {
    send(SB_THUMBPOSITION, b->sliderPosition());
    if (!IsLiveWindow(h)) return;
    send(SB_ENDSCROLL, 0);
    // The thumb followed the mouse during the drag. Now it takes the stored position, so it jumps
    // back if the window did not accept the new one.
    if (IsLiveWindow(h)) Sync(b, state());
  });
  return b;
}

SCROLLINFO* StateOf(const CWnd* w, int bar) {
  HWND h = w ? w->m_hWnd : nullptr;
  if (!h) return nullptr;
  // SB_CTL is valid only for a scroll bar control. For other windows the null makes the callers
  // return FALSE.
  if (bar == SB_CTL) return h->kind == ControlKind::ScrollBar ? &h->scroll[0] : nullptr;
  return &h->scroll[BarIndex(bar)];
}

// Needs a live handle, which SetScrollInfo has checked through StateOf. The result is null while a
// window's own bar has not been made.
QScrollBar* WidgetOf(const CWnd* w, int bar) {
  HWND h = w->m_hWnd;
  if (bar == SB_CTL) return qobject_cast<QScrollBar*>(h->client.data());
  return qobject_cast<QScrollBar*>(h->bars[BarIndex(bar)].data());
}

// A window's own bar is made when its style asks for it or when shown.
void EnsureBar(HWND h, int bar) {
  int i = BarIndex(bar);
  // Control kinds do not get bars of their own here. The state in h->scroll exists without a
  // widget, so a bar made late starts from the values already set.
  if (h->bars[i] || h->kind || !h->client) return;
  h->bars[i] = NewBar(h, i == 0 ? Qt::Horizontal : Qt::Vertical, h->client, false);
  Sync(static_cast<QScrollBar*>(h->bars[i].data()), h->scroll[i]);
  LayoutScrollBars(h);
}
}  // namespace

QWidget* MakeScrollBar(HWND h, DWORD style, QWidget* parent) {
  h->scroll[0].nMax = 100;
  return NewBar(h, (style & 0x1) ? Qt::Vertical : Qt::Horizontal, parent, true);  // SBS_VERT
}

void LayoutScrollBars(HWND h) {
  if (!h->client) return;
  int extent = h->client->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  bool horz = h->bars[0] && !h->bars[0]->isHidden() && (h->style & WS_HSCROLL);
  bool vert = h->bars[1] && !h->bars[1]->isHidden() && (h->style & WS_VSCROLL);
  int w = h->client->width(), ht = h->client->height();
  // Each bar gives up the corner when both are shown. For a client of 200 by 150 and an extent of
  // 16, the horizontal bar is 184 wide at y 134 and the vertical one 134 high at x 184.
  if (horz) h->bars[0]->setGeometry(0, ht - extent, w - (vert ? extent : 0), extent);
  if (vert) h->bars[1]->setGeometry(w - extent, 0, extent, ht - (horz ? extent : 0));
}

// The tests for a visible bar must match those in LayoutScrollBars, or the area reported would not
// fit the bars as placed.
CRect VisibleClient(HWND h) {
  CRect r(0, 0, h->clientRect.Width(), h->clientRect.Height());
  int extent = h->client ? h->client->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  if (h->bars[0] && !h->bars[0]->isHidden() && (h->style & WS_HSCROLL)) r.bottom -= extent;
  if (h->bars[1] && !h->bars[1]->isHidden() && (h->style & WS_VSCROLL)) r.right -= extent;
  return r;
}

BOOL CWnd::SetScrollInfo(int bar, const SCROLLINFO* info, BOOL) {
  if (!info) return FALSE;
  return OnOwner(this, [&]() -> BOOL {
    SCROLLINFO* si = StateOf(this, bar);
    if (!si) return FALSE;
    if (info->fMask & SIF_RANGE) { si->nMin = info->nMin; si->nMax = info->nMax; }
    if (info->fMask & SIF_PAGE) si->nPage = info->nPage;
    int top = std::max(si->nMin, si->nMax - std::max(0, static_cast<int>(si->nPage) - 1));
    if (info->fMask & SIF_POS) si->nPos = info->nPos;
    // The position is clamped even when only range or page changed. At position 90, a new range of
    // 0 to 49 with a page of 10 gives a top of 40 and moves the position to 40. top is never below
    // nMin, as clamp requires.
    si->nPos = std::clamp(si->nPos, si->nMin, top);
    if (bar != SB_CTL) {
      // Setting values for a window's own bar also turns on its style and creates the bar if
      // needed.
      m_hWnd->style |= bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
      EnsureBar(m_hWnd, bar);
    }
    if (QScrollBar* b = WidgetOf(this, bar)) Sync(b, *si);
    return TRUE;
  });
}

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const {
  if (!info) return FALSE;
  return OnOwner(this, [&]() -> BOOL {
    SCROLLINFO* si = StateOf(this, bar);
    if (!si) return FALSE;
    // A nonzero fMask in the structure wins over the mask argument. Fields not asked for keep the
    // caller's values.
    UINT want = info->fMask ? info->fMask : mask;
    if (want & SIF_RANGE) { info->nMin = si->nMin; info->nMax = si->nMax; }
    if (want & SIF_PAGE) info->nPage = si->nPage;
    if (want & SIF_POS) info->nPos = si->nPos;
    if (want & SIF_TRACKPOS) info->nTrackPos = si->nTrackPos;
    return TRUE;
  });
}

// Returns the position before the change. The new one may differ from pos, because SetScrollInfo
// clamps it to the range.
int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) {
  SCROLLINFO old;
  old.fMask = SIF_POS;
  GetScrollInfo(bar, &old);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(bar, &si, redraw);
  return old.nPos;
}

// A result of 0 can also mean that there is no such bar.
int CWnd::GetScrollPos(int bar) const {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  return GetScrollInfo(bar, &si) ? si.nPos : 0;
}

void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si;
  // Only the range is replaced: the page size stays, and SetScrollInfo moves the position if it no
  // longer fits.
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  SetScrollInfo(bar, &si, redraw);
}

void CWnd::GetScrollRange(int bar, int* minPos, int* maxPos) const {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  GetScrollInfo(bar, &si);
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
}

void CWnd::ShowScrollBar(UINT bar, BOOL show) {
  OnOwner(this, [&] {
    HWND h = m_hWnd;
    if (!h || h->kind) return;
    for (int b : {SB_HORZ, SB_VERT}) {
      if (bar != static_cast<UINT>(b) && bar != static_cast<UINT>(SB_BOTH)) continue;
      DWORD flag = b == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
      if (show) {
        h->style |= flag;
        EnsureBar(h, b);
        h->bars[BarIndex(b)]->show();
      } else {
        h->style &= ~flag;
        // Hiding keeps the widget and its state, so showing the bar again brings back the same
        // position.
        if (h->bars[BarIndex(b)]) h->bars[BarIndex(b)]->hide();
      }
    }
    // Done after the loop because the length of each bar depends on whether the other is visible.
    LayoutScrollBars(h);
  });
}

int CScrollBar::GetScrollLimit() const {
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  GetScrollInfo(&si);
  // The same limit as in Sync and SetScrollInfo: 0 to 99 with a page of 10 gives 90. The three
  // must agree.
  return std::max(si.nMin, si.nMax - std::max(0, static_cast<int>(si.nPage) - 1));
}

}  // namespace mfc

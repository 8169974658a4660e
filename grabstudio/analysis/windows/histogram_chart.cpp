/*
 * Draws histogram counts as filled columns in a button window and shows the counts under the
 * cursor in a tool tip. A paint copies one count array at a time into a drawing buffer under
 * m_csHist, so the owner can refill the arrays between copies. Painting also settles the plot
 * rectangle, and bar width, scroll range and cursor lookup all follow from the last one. m_dScroll
 * is zero or negative: the distance in pixels by which bin 0 lies left of the plot's edge.
 */
#include "histogram_chart.h"

#include "buffered_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis_host.h"
#include "statistics.h"

namespace grabstudio {

using namespace mfc;

namespace {
constexpr int kBins = analysis::kHistogramBins;

}  // namespace

BEGIN_MESSAGE_MAP(CHistogramChart, CButton)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

CHistogramChart::CHistogramChart() : m_pHistBlock(5 * static_cast<size_t>(kBins)), m_pDrawHist(kBins) {
  // The five arrays are equal slices of one block, so ClearBlock empties them with a single fill.
  // The pointers stay valid as long as the vector is not resized.
  m_pRedHist = &m_pHistBlock[0];
  m_pBlueHist = &m_pHistBlock[kBins];
  m_pGreenHist = &m_pHistBlock[2 * kBins];
  m_pGrayHist = &m_pHistBlock[3 * kBins];
  m_pClearHist = &m_pHistBlock[4 * kBins];
  m_penGrid.CreatePen(PS_DOT, 1, RGB(64, 64, 64));
}

CHistogramChart::~CHistogramChart() = default;

void CHistogramChart::ClearBlock() { std::fill(m_pHistBlock.begin(), m_pHistBlock.end(), 0); }

// The tool is added before its text is updated, and WS_HSCROLL is set before ApplyZoom fills in
// the bar's range.
void CHistogramChart::PreSubclassWindow() {
  m_tooltip.Create(this);
  m_tooltip.Activate(TRUE);
  m_tooltip.AddTool(this, "");
  m_tooltip.UpdateTipText("", this);
  m_tooltip.SetTipBkColor(RGB(255, 255, 255));
  m_tooltip.SetTipTextColor(RGB(0, 0, 0));
  m_tooltip.SetDelayTime(TTDT_INITIAL, 40);
  m_tooltip.SetDelayTime(TTDT_RESHOW, 40);
  m_tooltip.SetMaxTipWidth(100);  // each "\n" starts a line
  ModifyStyle(0, WS_HSCROLL);
  ApplyZoom();
}

// Pixels per bin, often a fraction: a 512-pixel plot at zoom 1 gives 2 for 256 bins and 0.5 for
// 1024.
double CHistogramChart::BarWidth() const {
  const int w = m_rcPlot.right - m_rcPlot.left;
  return static_cast<double>(m_nZoom) * w / Bins();
}

void CHistogramChart::ApplyZoom() {
  // Scaling the offset by the zoom ratio keeps the same bin at the left edge: going from zoom 2 to
  // 4 turns -100 into -200.
  m_dScroll = m_nZoom * m_dScroll / m_nLastZoom;
  const int w = m_rcPlot.right - m_rcPlot.left;
  SCROLLINFO si;
  si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  if (m_nZoom == 1) {
    m_dScroll = 0;
    si.nMin = 0;
    si.nMax = std::max(0, w - 1);
    si.nPage = static_cast<UINT>(std::max(0, w));
    si.nPos = 0;
  } else {
    si.nMin = 0;
    si.nMax = std::max(0, m_nZoom * w - 1);
    si.nPage = static_cast<UINT>(std::max(0, w));
    si.nPos = static_cast<int>(-m_dScroll);
  }
  if (m_hWnd) SetScrollInfo(SB_HORZ, &si, TRUE);
  m_nLastZoom = m_nZoom;
  if (m_hWnd) Invalidate(FALSE);
}

void CHistogramChart::OnHScroll(UINT code, UINT, CScrollBar*) {
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(SB_HORZ, &si);
  int pos = si.nPos;
  switch (code) {
    // A horizontal bar's left and right codes share the values of up and down.
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
    // The position is read from nTrackPos because the one in the message has 16 bits, and at zoom
    // 256 a 500-pixel plot scrolls over 128000.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = si.nTrackPos; break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = si.nMax; break;
    default: break;
  }
  // The last position that still fills a page is nMax - nPage + 1: at zoom 4 over 400 pixels, 1599
  // - 400 + 1 = 1200.
  pos = std::clamp(pos, si.nMin, std::max(si.nMin, si.nMax - static_cast<int>(si.nPage) + 1));
  SetScrollPos(SB_HORZ, pos, TRUE);
  m_dScroll = -pos;
  Invalidate(FALSE);
}

// The lock covers just the copy; the maximum is searched in m_pDrawHist, which painting alone
// uses. A call overwrites the counts of the one before, and Bins() must not exceed kBins, the
// buffer's size.
int64_t CHistogramChart::CopyForDrawing(const int64_t* source) {
  const int n = Bins();
  {
    std::lock_guard<std::mutex> hold(m_csHist);
    std::copy(source, source + n, m_pDrawHist.begin());
  }
  return *std::max_element(m_pDrawHist.begin(), m_pDrawHist.begin() + n);
}

void CHistogramChart::DrawGrid(CDC& dc) {
  CPen* old = dc.SelectObject(&m_penGrid);
  const CRect p(m_rcPlot);
  for (int i = 1; i < m_nGridX; ++i) {
    const int x = static_cast<int>(p.left + static_cast<double>(i) * p.Width() / m_nGridX);
    dc.MoveTo(x, p.top);
    dc.LineTo(x, p.bottom);
  }
  for (int j = 1; j < m_nGridY; ++j) {
    const int y = static_cast<int>(p.top + static_cast<double>(j) * p.Height() / m_nGridY);
    dc.MoveTo(p.left, y);
    dc.LineTo(p.right, y);
  }
  dc.SelectObject(old);
}

void CHistogramChart::DrawAxes(CDC& dc, const CRect& client) {
  CRect r = client;
  r.DeflateRect(4, 4);
  const double xStep = static_cast<double>(m_nEndBin - m_nFirstBin) / m_nGridX;
  const double yStep = static_cast<double>(m_nCountMax - m_nCountMin) / m_nGridY;
  int wX = 0, wY = 0;
  // OnPaint has set the range to the full number of bins, so the margins are measured before the
  // visible range is known.
  for (int i = 0; i <= m_nGridX; ++i) wX = std::max(wX, dc.GetTextExtent(DecimalText(static_cast<int64_t>(i * xStep))).cx);
  for (int j = 0; j <= m_nGridY; ++j) wY = std::max(wY, dc.GetTextExtent(DecimalText(static_cast<int64_t>(j * yStep))).cx);
  const int h = dc.GetTextExtent("0").cy;
  CRect frame(r.left + wY + 4, r.top + h / 2, r.right - wX / 2, r.bottom - 3 * h / 2);
  CBrush black(RGB(0, 0, 0));
  dc.FrameRect(&frame, &black);
  frame.DeflateRect(1, 1);
  m_rcPlot = frame;
  const CRect p(m_rcPlot);
  const double bw = BarWidth();
  // 256 bins at zoom 2 over 512 pixels are 4 pixels wide, so with m_dScroll at -256 the axis runs
  // from bin 64 to (512 + 256) / 4 = 192.
  m_nFirstBin = static_cast<int>(-m_dScroll / bw);
  m_nEndBin = static_cast<int>((p.Width() - m_dScroll) / bw);
  for (int i = 0; i <= m_nGridX; ++i) {
    const int64_t v = static_cast<int64_t>(m_nFirstBin + i * static_cast<double>(m_nEndBin - m_nFirstBin) / m_nGridX);
    const int left = static_cast<int>(p.left - wX / 2 + static_cast<double>(i) * p.Width() / m_nGridX);
    CRect box(left, p.bottom + 4, left + wX, p.bottom + 4 + h);
    dc.DrawText(DecimalText(v), &box, DT_CENTER | DT_SINGLELINE);
  }
  for (int j = 0; j <= m_nGridY; ++j) {
    const int64_t v = static_cast<int64_t>((m_nGridY - j) * yStep);
    const int top = static_cast<int>(p.top - h / 2 + static_cast<double>(j) * p.Height() / m_nGridY);
    CRect box(p.left - 4 - wY, top, p.left - 4, top + h);
    dc.DrawText(DecimalText(v), &box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  }
  DrawGrid(dc);
}

void CHistogramChart::DrawBars(CDC& dc, const int64_t* counts, COLORREF colour) {
  const int64_t top = CopyForDrawing(counts);
  if (top <= 0) return;
  const CRect p(m_rcPlot);
  const int n = Bins();
  const double bw = BarWidth();
  if (bw <= 0) return;
  for (int i = static_cast<int>(std::fabs(m_dScroll) / bw); i < n; ++i) {
    const int64_t count = m_pDrawHist[i];
    if (count == 0) continue;
    // The array's own maximum fills the plot, and a count above zero gets at least one pixel: with
    // top at 1000 and 200 pixels of height, 250 gives 50, and 1 gives 0.2, raised to 1.
    const int height = std::max(1, static_cast<int>(static_cast<double>(count) * p.Height() / top + 0.5));
    int x0 = static_cast<int>(p.left + m_dScroll + i * bw);
    int x1 = static_cast<int>(p.left + m_dScroll + (i + 1) * bw);
    bool last = false;
    if (x0 < p.left) x0 = p.left;
    // Bins narrower than a pixel share a column: at 0.5 pixels per bin, bins 0 and 1 both fill the
    // first one, where the taller stays visible.
    if (x0 == x1) x1 = x0 + 1;
    if (x0 > p.right || x1 > p.right) {
      x0 = std::min(x0, static_cast<int>(p.right));
      x1 = std::min(x1, static_cast<int>(p.right));
      last = true;
    }
    if (x1 > x0) dc.FillSolidRect(x0, p.bottom - height, x1 - x0, height, colour);
    if (last) break;
  }
}

void CHistogramChart::OnPaint() {
  BufferedPaint paint(this);
  CDC& dc = paint.dc();
  const CRect client = paint.client();
  if (!m_bFontReady) {
    CreateLabelFont(m_pHost, m_font, 11);
    m_bFontReady = true;
  }
  CFont* oldFont = dc.SelectObject(&m_font);
  dc.SetBkMode(TRANSPARENT);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  CBrush border(RGB(128, 128, 128));
  dc.FrameRect(&client, &border);
  const int n = Bins();
  m_nFirstBin = 0;
  m_nEndBin = n;
  // The count labels belong to the gray histogram; the others use the same plot at their own
  // scale.
  m_nCountMax = CopyForDrawing(m_pGrayHist);
  if (m_bShowGray) {
    DrawAxes(dc, client);
  } else {
    CRect plot = client;
    plot.DeflateRect(1, 1);
    m_rcPlot = plot;
    DrawGrid(dc);
  }
  struct Bar {
    bool show;
    const int64_t* counts;
    COLORREF colour;
  };
  // Later entries paint over earlier ones, and the gray histogram, drawn after them, lies on top.
  const Bar colour[] = {{m_bShowBlue, m_pBlueHist, RGB(0, 0, 255)},
                        {m_bShowGreen, m_pGreenHist, RGB(0, 255, 0)},
                        {m_bShowRed, m_pRedHist, RGB(255, 0, 0)},
                        {m_bShowClear && m_nChannels == 4, m_pClearHist, RGB(0, 0, 0)}};
  if (m_nChannels == 3 || m_nChannels == 4)
    for (const Bar& b : colour)
      if (b.show) DrawBars(dc, b.counts, b.colour);
  if ((m_nChannels == 1 || m_nChannels == 3 || m_nChannels == 4) && m_bShowGray)
    DrawBars(dc, m_pGrayHist, RGB(128, 128, 128));
  dc.SelectObject(oldFont);
}

CString CHistogramChart::TipTextAt(CPoint pt) {
  const CRect p(m_rcPlot);
  if (!(pt.x >= p.left && pt.x < p.right && pt.y >= p.top && pt.y < p.bottom)) return "";
  // Inverts the x of DrawBars: with 4 pixels per bin, m_dScroll at -256 and the plot's left at 40,
  // x = 60 gives (60 + 256 - 40) / 4 = bin 69. The width is not zero here, since the point lies
  // inside the plot.
  const double bw = BarWidth();
  const int bin = std::clamp(static_cast<int>((pt.x - m_dScroll - p.left) / bw), 0, Bins() - 1);
  CString text, line;
  text.Format("X:%d\n", bin);
  std::lock_guard<std::mutex> hold(m_csHist);
  auto add = [&](const char* name, const int64_t* counts) {
    line.Format("%s:%lld\n", name, static_cast<long long>(counts[bin]));
    text += line;
  };
  if (m_nChannels != 1) {
    if (m_bShowRed) add(m_bYCbCr ? "Cb" : "Red", m_pRedHist);
    if (m_bShowGreen) add(m_bYCbCr ? "Cr" : "Green", m_pGreenHist);
    if (m_bShowBlue) add(m_bYCbCr ? "Y" : "Blue", m_pBlueHist);
  }
  if (m_bShowClear && m_nChannels == 4) add("Clear", m_pClearHist);
  if (m_bShowGray) add("Gray", m_pGrayHist);
  return text;
}

void CHistogramChart::UpdateTip(CPoint point) {
  const CString text = TipTextAt(point);
  if (text == m_strTip) return;
  m_strTip = text;
  m_tooltip.UpdateTipText(m_strTip, this);
  m_tooltip.Update();
}

BOOL CHistogramChart::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_MOUSEMOVE) m_tooltip.RelayEvent(msg);
  return CButton::PreTranslateMessage(msg);
}

void CHistogramChart::OnLButtonDown(UINT, CPoint point) {
  SetCapture();
  SetFocus();
  UpdateTip(point);
  Default();
}

void CHistogramChart::OnLButtonUp(UINT, CPoint) {
  ReleaseCapture();
  // The plot starts at least one pixel in, so (0, 0) lies outside it and empties the tip.
  UpdateTip(CPoint(0, 0));
  Default();
}

void CHistogramChart::OnMouseMove(UINT flags, CPoint point) {
  // The comparison is exact, so a drag with Ctrl or Shift held does not update the read-out.
  if (flags == MK_LBUTTON) {
    UpdateTip(point);
    Invalidate(FALSE);
  }
  Default();
}

}  // namespace grabstudio

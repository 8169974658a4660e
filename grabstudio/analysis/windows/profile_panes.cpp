/*
 * Draws a line profile through the last clicked image point, along a row or a column, and runs the
 * context menu that sets its channels, mode and scale. A paint goes from OnPaint to Draw, which
 * samples the raw frame into m_last under the frame lock, fixes m_rcPlot and m_nChannels and draws
 * labels and background; DrawSamples then reads those members, so it has to come last. The menu
 * handlers change flags and invalidate, and the next paint picks the flags up. m_bVertical swaps
 * the axes throughout and also selects the menu and its ids.
 */
#include "profile_panes.h"

#include "buffered_paint.h"

#include <algorithm>
#include <climits>
#include <mutex>

namespace grabstudio {

using namespace mfc;

namespace {

// The menu items, horizontal pane's ids then vertical pane's.
enum MenuItemKind { kRed, kGreen, kBlue, kClear, kBar, kLine, kAdaptive, kItems };
// Indexed like the rows of kMenuIds: 0 is the horizontal pane, 1 the vertical one.
constexpr UINT kMenus[2] = {425, 426};
// The columns follow MenuItemKind, so a column found here is the item's kind. An id outside the
// message map's range 32917 to 33007 would reach neither handler.
constexpr UINT kMenuIds[2][kItems] = {{32917, 32918, 32919, 32958, 32992, 32993, 33004},
                                      {32923, 32924, 32925, 32960, 32994, 32995, 33007}};

// Both menus are registered on the first call, whichever pane makes it; later calls do nothing.
// The items hang below one "Popup" entry, which OnContextMenu fetches as submenu 0.
void RegisterProfileMenus() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int v = 0; v < 2; ++v) {
      const UINT* id = kMenuIds[v];
      RegisterMenu(kMenus[v], {{"Popup", 0, MF_POPUP,
                                {{"Red", id[kRed]},
                                 {"Green", id[kGreen]},
                                 {"Blue", id[kBlue]},
                                 {"Clear", id[kClear]},
                                 {"Mode", 0, MF_POPUP, {{"Bar", id[kBar]}, {"Line", id[kLine]}}},
                                 {"Adaptive", id[kAdaptive]}}}});
    }
  });
}

// Turns 0xRRGGBB into a COLORREF, which keeps red in the low byte: 0xFF8000 becomes RGB(255, 128,
// 0), that is 0x000080FF.
COLORREF ToColorRef(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

// The command range spans both panes' ids and the unrelated ones between them; MenuItem sorts out
// those that are not this pane's.
BEGIN_MESSAGE_MAP(CWaveformWnd, CDockablePane)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_CONTEXTMENU()
  ON_WM_INITMENUPOPUP()
  ON_COMMAND_RANGE(32917, 33007, OnMenuCommand)
  ON_UPDATE_COMMAND_UI_RANGE(32917, 33007, OnUpdateMenuItem)
END_MESSAGE_MAP()

int CWaveformWnd::OnCreate(CREATESTRUCT* cs) {
  if (CDockablePane::OnCreate(cs) == -1) return -1;
  m_bShowRed = m_bShowGreen = m_bShowBlue = m_bShowClear = true;
  return 0;
}

void CWaveformWnd::OnSize(UINT type, int cx, int cy) {
  CDockablePane::OnSize(type, cx, cy);
  // No erase is asked for, since Draw fills the whole client area itself. The full repaint is
  // needed because the plot and its labels are laid out from the client size.
  Invalidate(FALSE);
}

// Searches this pane's row alone: 32924 gives kGreen in the vertical pane and -1 in the horizontal
// one.
int CWaveformWnd::MenuItem(UINT id) const {
  const UINT* ids = kMenuIds[m_bVertical ? 1 : 0];
  for (int i = 0; i < kItems; ++i)
    if (ids[i] == id) return i;
  return -1;
}

void CWaveformWnd::OnContextMenu(CWnd*, CPoint point) {
  RegisterProfileMenus();
  CMenu menu;
  if (!menu.LoadMenu(kMenus[m_bVertical ? 1 : 0])) return;
  if (CMenu* popup = menu.GetSubMenu(0)) popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

// The pane is the menu's owner: it updates the items, the "Mode" ones too.
void CWaveformWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
  if (!sysMenu) UpdateMenuItems(popup, this, FALSE, TRUE);
}

// The first four kinds serve as indexes into flags, so its order must match MenuItemKind. Bar and
// Line set the mode instead of toggling it, so choosing the current mode again changes nothing.
void CWaveformWnd::OnMenuCommand(UINT id) {
  bool* flags[4] = {&m_bShowRed, &m_bShowGreen, &m_bShowBlue, &m_bShowClear};
  const int item = MenuItem(id);
  if (item < 0) return;
  if (item <= kClear)
    *flags[item] = !*flags[item];
  else if (item == kAdaptive)
    m_bAdaptive = !m_bAdaptive;
  else
    m_nDrawMode = item == kBar ? 0 : 1;
  Invalidate(FALSE);
}

void CWaveformWnd::OnUpdateMenuItem(CCmdUI* ui) {
  const int item = MenuItem(ui->m_nID);
  // Without a host the channel count cannot be asked for, so the item is left as it is.
  if (item < 0 || !m_pHost) return;
  if (item >= kBar) {
    ui->SetCheck(item == kAdaptive ? m_bAdaptive : m_nDrawMode == (item == kBar ? 0 : 1));
    return;
  }
  // The horizontal pane counts the channels of the image the tools work on,
  // the vertical one those of the raw frame.
  const int channels = m_bVertical ? RawFrameChannels(*m_pHost) : m_pHost->ImageChannels();
  const bool flags[4] = {m_bShowRed, m_bShowGreen, m_bShowBlue, m_bShowClear};
  // A one-channel image offers none of the four channel items, three channels offer the colours,
  // and four offer Clear as well. An item not offered loses its check mark, but its flag keeps its
  // value for the next colour image.
  const bool offered = item == kClear ? channels == 4 : channels > 1;
  ui->Enable(offered);
  ui->SetCheck(offered && flags[item]);
}

void CWaveformWnd::OnPaint() {
  BufferedPaint paint(this);
  Draw(paint.dc(), paint.client());
}

void CWaveformWnd::Draw(CDC& dc, const CRect& client) {
  // The label font is made at the first draw and kept for later ones.
  if (!m_font.m_hObject) CreateLabelFont(m_pHost, m_font, 11);
  // Each way out of Draw selects the old font again, so that m_font does not stay selected in the
  // caller's DC.
  CFont* oldFont = dc.SelectObject(&m_font);
  dc.SetBkMode(TRANSPARENT);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  dc.Draw3dRect(&client, RGB(160, 160, 160), RGB(227, 227, 227));
  // Emptied before the early returns, so that a pane with nothing to show keeps no samples from an
  // earlier paint.
  m_last = analysis::ProfileSampling{};
  POINT first{}, end{}, firstPixel{}, endPixel{};
  if (!m_pHost || !m_pHost->VisiblePixelRange(first, end, firstPixel, endPixel)) {
    dc.SelectObject(oldFont);
    return;
  }
  const bool v = m_bVertical;
  const POINT click = m_pHost->ClickPoint();
  const SIZE window = m_pHost->ImageWindowSize();

  const analysis::ProfileScale scale = analysis::ProfileScaleOf(m_pHost->BufferBits(), m_pHost->ColorCode());
  const int fullScale = m_bAdaptive ? 255 : scale.fullScale;
  const int shift = m_pHost->AdaptiveDepth() ? scale.shift : m_pHost->BitRangeLsb();
  m_nMaxValue = fullScale;
  // The axis ends one above the largest value, which gives round labels: a full scale of 255 with
  // 4 grid cells has steps of 64 and the labels 0, 64, 128, 192 and 256.
  const int valueEnd = fullScale + 1;
  const int valueGrid = v ? m_nGridX : m_nGridY;
  const int positionGrid = v ? m_nGridY : m_nGridX;
  const double valueStep = static_cast<double>(valueEnd) / valueGrid;
  int wV = 0;
  // The widest value label is measured before sampling, because the horizontal pane keeps that
  // width free on the left of its profile.
  for (int j = 0; j <= valueGrid; ++j) wV = std::max(wV, static_cast<int>(dc.GetTextExtent(DecimalText(static_cast<long>(j * valueStep))).cx));
  const int h = dc.GetTextExtent("0").cy;

  {
    // Held until the samples are taken, since the view refers to the live frame. The drawing
    // further down works from m_last without the lock.
    std::lock_guard<std::mutex> frame(m_pHost->FrameLock());
    const analysis::FrameView f = ViewOf(m_pHost->RawFrame());
    // A frame without channels counts as one channel, so that the drawing takes its gray path.
    m_nChannels = f.channels ? f.channels : 1;
    const int imageLength = v ? f.height : f.width;
    // If the first visible pixel is past the image's start, the image runs beyond the window's
    // edge and the profile starts at 0; otherwise it starts where the image itself does. The stop
    // below follows the same rule at the far end.
    const int start = (v ? firstPixel.y : firstPixel.x) > 0 ? 0 : (v ? first.y : first.x);
    const int stop = (v ? endPixel.y : endPixel.x) < imageLength ? (v ? window.cy : window.cx) : (v ? end.y : end.x);
    // Only p moves along the profile; the other coordinate stays at the clicked point, which keeps
    // the samples on one row or column.
    auto toImage = [&](int p, int& x, int& y) {
      const POINT image = m_pHost->MapPointToImage(v ? POINT{click.x, p} : POINT{p, click.y});
      x = image.x;
      y = image.y;
    };
    // The vertical pane lies beside the image window below its caption bar:
    // its positions are the window's rows less the caption's height.
    const int caption = v ? GetCaptionHeight() : 0;
    m_last = analysis::SampleProfile(f, start, stop, v ? h + caption + 5 : wV + 5, v, toImage, m_bAdaptive, shift,
                                     caption);
  }
  const auto& samples = m_last.samples;
  if (samples.empty()) {
    dc.SelectObject(oldFont);
    return;
  }

  // The grid divides the sampled pixel range evenly: pixels 100 to 500 with 4 cells give the
  // labels 100, 200, 300, 400 and 500. Fractions are cut off when a label is made.
  const double positionStep = static_cast<double>(m_last.lastPixel - m_last.firstPixel) / positionGrid;
  int wP = 0;
  for (int i = 0; i <= positionGrid; ++i)
    wP = std::max(wP, static_cast<int>(dc.GetTextExtent(DecimalText(static_cast<long>(m_last.firstPixel + i * positionStep))).cx));
  // Along the profile the plot lies one pixel inside the first and last sample. Across it, room is
  // left for the labels: in the vertical pane wP on the right for positions and half a value label
  // on the left, so that the first one can be centred on the plot's edge.
  CRect plot = v ? CRect(wV / 2 + 1, samples.front().position + 1, client.right - wP - 5 - 1, samples.back().position - 1)
                 : CRect(samples.front().position + 1, client.top + h / 2 + 1, samples.back().position - 1,
                         client.bottom - 3 * h / 2 - 1);
  m_rcPlot = plot;
  const double cellW = static_cast<double>(plot.Width()) / m_nGridX;
  const double cellH = static_cast<double>(plot.Height()) / m_nGridY;
  // Labels: positions along the profile, values across it.
  for (int i = 0; i <= positionGrid; ++i) {
    const CString text = DecimalText(static_cast<long>(m_last.firstPixel + i * positionStep));
    CRect box = v ? CRect(plot.right, static_cast<int>(plot.top - h / 2 + i * cellH), plot.right + wP,
                          static_cast<int>(plot.top - h / 2 + i * cellH) + h)
                  : CRect(static_cast<int>(plot.left - wP / 2 + i * cellW), plot.bottom + 5,
                          static_cast<int>(plot.left - wP / 2 + i * cellW) + wP, plot.bottom + 5 + h);
    dc.DrawText(text, &box, (v ? DT_RIGHT : DT_CENTER) | DT_VCENTER | DT_SINGLELINE);
  }
  // In a pane narrower than its value labels, a label that would run into
  // the one drawn before it is left out: touching numbers read as one.
  int labelsEnd = INT_MIN;
  // labelsEnd starts at INT_MIN so that the first label is always drawn; adding the gap to it
  // cannot overflow, as the gap is not negative.
  const int labelGap = dc.GetTextExtent(" ").cx;
  for (int j = 0; j <= valueGrid; ++j) {
    if (v) {
      // Values fall from left to right here, since the base with value 0 is the right edge.
      const CString text = DecimalText(static_cast<long>(valueEnd - j * valueStep));
      CRect box(static_cast<int>(j * cellW), plot.top - h - 5, static_cast<int>(j * cellW) + wV, plot.top - 5);
      const int textWidth = dc.GetTextExtent(text).cx, textLeft = box.left + (wV - textWidth) / 2;
      // labelsEnd stays unchanged for a label left out, so the next one is measured against the
      // last label really drawn.
      if (textLeft < labelsEnd + labelGap) continue;
      labelsEnd = textLeft + textWidth;
      dc.DrawText(text, &box, DT_CENTER | DT_SINGLELINE);
    } else {
      const CString text = DecimalText(static_cast<long>((valueGrid - j) * valueStep));
      const int top = static_cast<int>(plot.top - h / 2 + j * cellH);
      CRect box(plot.left - wV - 5, top, plot.left - 5, top + h);
      dc.DrawText(text, &box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
  }
  if (m_nDrawMode == 0) {
    const COLORREF back = m_nChannels == 1 ? RGB(0, 0, 255) : RGB(0, 0, 0);
    // Starts at the first sample and ends just before the last, giving back the pixel that the
    // plot rectangle leaves out; the bars in DrawSamples cover the same span.
    if (v)
      dc.FillSolidRect(plot.left, plot.top - 1, plot.Width(), plot.Height() + 2, back);
    else
      dc.FillSolidRect(plot.left - 1, plot.top, plot.Width() + 2, plot.Height(), back);
  } else {
    CPen* old = dc.SelectObject(&m_penGrid);
    for (int i = 0; i <= m_nGridX; ++i) {
      const int x = static_cast<int>(plot.left + i * cellW);
      dc.MoveTo(x, plot.top);
      dc.LineTo(x, plot.bottom);
    }
    for (int j = 0; j <= m_nGridY; ++j) {
      const int y = static_cast<int>(plot.top + j * cellH);
      dc.MoveTo(plot.left, y);
      dc.LineTo(plot.right, y);
    }
    dc.SelectObject(old);
  }
  DrawSamples(dc, fullScale);
  dc.SelectObject(oldFont);
}

void CWaveformWnd::DrawSamples(CDC& dc, int fullScale) {
  const CRect plot(m_rcPlot);
  const bool v = m_bVertical;
  // Levels run from the base (the plot's bottom, or its right edge) towards
  // larger values; a larger level lies nearer the base.
  const int base = v ? plot.right : plot.bottom;
  const int length = v ? plot.Width() : plot.Height();
  auto level = [&](int value) { return analysis::ProfileLevel(base, value, length, fullScale); };
  const auto& samples = m_last.samples;
  // Paints a one-pixel-thick strip from `from` up to but not including `to`. An empty or reversed
  // span paints nothing, which is how a hidden channel, whose level is the base, disappears.
  auto fill = [&](int pos, int from, int to, COLORREF colour) {
    if (to <= from) return;
    if (v)
      dc.FillSolidRect(from, pos, to - from, 1, colour);
    else
      dc.FillSolidRect(pos, from, 1, to - from, colour);
  };
  if (m_nDrawMode == 0) {
    // The last sample only closes the range and gets no bar, so a single sample draws nothing.
    for (size_t k = 0; k + 1 < samples.size(); ++k) {
      const auto& s = samples[k];
      if (m_nChannels == 1) {
        fill(s.position, level(s.values[0]), base, RGB(255, 0, 0));
        continue;
      }
      // The samples hold blue, green, red and then the fourth channel, whereas the menu starts
      // with red.
      const int yB = m_bShowBlue ? level(s.values[0]) : base;
      const int yG = m_bShowGreen ? level(s.values[1]) : base;
      const int yR = m_bShowRed ? level(s.values[2]) : base;
      for (const analysis::BarSegment& seg : analysis::MixedBarSegments(yB, yG, yR, base, false))
        fill(s.position, seg.from, seg.to, ToColorRef(seg.rgb));
      // Drawn after the mixed colours, so the fourth channel's bar covers them where they overlap.
      if (m_nChannels == 4 && m_bShowClear) fill(s.position, level(s.values[3]), base, RGB(255, 255, 255));
    }
    return;
  }
  struct Line {
    int channel;
    bool show;
    COLORREF colour;
  };
  // The channel flags are not asked here, because the menu disables them for a one-channel image.
  const Line gray[] = {{0, true, RGB(255, 0, 0)}};
  // The fourth channel is black here but white among the bars, as the lines lie on a white ground
  // and the bars on a black one.
  const Line colour[] = {{0, m_bShowBlue, RGB(0, 0, 255)},
                         {1, m_bShowGreen, RGB(0, 255, 0)},
                         {2, m_bShowRed, RGB(255, 0, 0)},
                         {3, m_bShowClear && m_nChannels == 4, RGB(0, 0, 0)}};
  const Line* lines = m_nChannels == 1 ? gray : colour;
  const int count = m_nChannels == 1 ? 1 : 4;
  for (int l = 0; l < count; ++l) {
    if (!lines[l].show) continue;
    CPen pen(PS_SOLID, 1, lines[l].colour);
    CPen* old = dc.SelectObject(&pen);
    for (size_t k = 0; k + 1 < samples.size(); ++k) {
      const int a = level(samples[k].values[lines[l].channel]);
      const int b = level(samples[k + 1].values[lines[l].channel]);
      if (v) {
        dc.MoveTo(a, samples[k].position);
        dc.LineTo(b, samples[k + 1].position);
      } else {
        dc.MoveTo(samples[k].position, a);
        dc.LineTo(samples[k + 1].position, b);
      }
    }
    // The pen has to leave the DC before it is destroyed at the end of this pass.
    dc.SelectObject(old);
  }
}

}  // namespace grabstudio

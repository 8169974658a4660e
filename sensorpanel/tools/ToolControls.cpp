/*
 * Draws the tool dialogs' own controls and prepares their fonts. For a conflict text,
 * SplitConflictText cuts it into runs, CMyColorStatic stores them, and its paint handler has
 * PlaceConflictRuns position them with a measuring function before drawing each one. The progress
 * bar redraws from SetPos only when its filled width in pixels changes, and its paint handler
 * derives both the bar and the percentage from the same fraction. The remaining controls show a
 * stretched picture, a centred block of wrapped text and a bracket.
 */
#include "ToolControls.h"

#include <algorithm>
#include <cstring>


// ---- CTextProgressCtrl ------------------------------------------------------

BEGIN_MESSAGE_MAP(CTextProgressCtrl, CProgressCtrl)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_MESSAGE(WM_GETTEXT, OnGetText)
END_MESSAGE_MAP()

CTextProgressCtrl::CTextProgressCtrl() : m_clrBack(GetSysColor(COLOR_WINDOW)) {}

// Divides by the range, so callers check m_nMin < m_nMax first, as FilledWidth and ShownText do.
double CTextProgressCtrl::Fraction() const {
  return static_cast<double>(m_nPos - m_nMin) / (m_nMax - m_nMin);
}

// Position 25 in a range of 0 to 100 fills 86 of 344 pixels; an empty range fills none.
int CTextProgressCtrl::FilledWidth(int clientWidth) const {
  return m_nMin < m_nMax ? static_cast<int>(Fraction() * clientWidth) : 0;
}

// Returns the previous position. Without a window it returns -1 and does not store the new one.
int CTextProgressCtrl::SetPos(int pos) {
  if (!GetSafeHwnd()) return -1;
  const int previous = m_nPos;
  m_nPos = pos;
  CRect client;
  GetClientRect(&client);
  const int filled = FilledWidth(client.Width());
  if (filled != m_nFilledWidth) {
    m_nFilledWidth = filled;
    // Paints at once instead of waiting for the message loop, so the bar moves even while the
    // caller is busy.
    RedrawWindow();
  }
  return previous;
}

// A text set on the control takes precedence over the percentage; an empty one brings the
// percentage back.
CString CTextProgressCtrl::ShownText() const {
  if (!m_bShowText) return "";
  if (!m_strText.IsEmpty() || m_nMin >= m_nMax) return m_strText;
  CString percent;
  percent.Format("%d%%", static_cast<int>(Fraction() * 100.0));
  return percent;
}

// Nothing is erased because OnPaint fills the whole client area itself; erasing first would
// flicker.
BOOL CTextProgressCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CTextProgressCtrl::OnPaint() {
  // Constructed before the range check, because it validates the update region. Returning without
  // it would make WM_PAINT come again and again.
  CPaintDC paint(this);
  if (m_nMin >= m_nMax) return;
  CRect client;
  GetClientRect(&client);
  CMemDC1 dc(&paint);
  CRect bar = client, rest = client;
  // Both parts meet at the same x, so together they cover the client area without a gap.
  bar.right = rest.left = client.left + FilledWidth(client.Width());
  dc.FillSolidRect(&bar, m_clrBar);
  dc.FillSolidRect(&rest, m_clrBack);
  const CString text = ShownText();
  if (text.IsEmpty()) return;
  dc.SetBkMode(TRANSPARENT);
  if (CFont* font = GetFont()) dc.SelectObject(font);
  // The text twice over the whole control, each time clipped to one part.
  const struct {
    const CRect& clip;
    COLORREF colour;
  } parts[] = {{bar, m_clrTextOnBar}, {rest, m_clrTextOnBack}};
  for (const auto& part : parts) {
    if (part.clip.IsRectEmpty()) continue;
    // The clip has to be undone after each part: the two do not overlap, so intersecting the
    // second with the first would leave nothing to draw on.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(part.clip.left, part.clip.top, part.clip.right, part.clip.bottom);
    dc.SetTextColor(part.colour);
    CRect all = client;
    dc.DrawText(text, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.RestoreDC(saved);
  }
}

void CTextProgressCtrl::OnSize(UINT, int, int) {
  Default();
  // The remembered width belongs to the old size; -1 makes the next SetPos redraw.
  m_nFilledWidth = -1;
}

LRESULT CTextProgressCtrl::OnSetText(WPARAM, LPARAM lParam) {
  const LRESULT result = Default();
  const char* text = reinterpret_cast<const char*>(lParam);
  const CString now = text ? text : "";
  // Setting the same text again causes no repaint. A null text counts as empty.
  if (now != m_strText) {
    m_strText = now;
    Invalidate();
  }
  return result;
}

LRESULT CTextProgressCtrl::OnGetText(WPARAM wParam, LPARAM lParam) {
  const size_t room = static_cast<size_t>(wParam);
  char* buffer = reinterpret_cast<char*>(lParam);
  if (!buffer || room == 0) return 0;
  // One place is kept for the terminator: with room for 5, "Loading" is returned as "Load" with
  // length 4.
  const size_t n = std::min(room - 1, static_cast<size_t>(m_strText.GetLength()));
  std::memcpy(buffer, m_strText.GetString(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

// ---- conflict text ----------------------------------------------------------

namespace sensorpanel {

// The size is in pixels at 96 dpi: 10 stays 10 there and becomes 15 at 144 dpi. The negative
// height asks for character height rather than cell height. Deleting the old font first allows the
// same CFont to be passed again.
void CreateProgramFont(int size, CFont* font) {
  CWindowDC screen(nullptr);
  const double scale = screen.GetDeviceCaps(LOGPIXELSY) / 96.0;
  font->DeleteObject();
  font->CreateFont(-static_cast<int>(size * scale), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                   "WenQuanYi Micro Hei");
}

// Reaches direct children only. The controls do not copy the font, so it must outlive them; a null
// font keeps the template's.
void GiveChildrenFont(CWnd* window, CFont* font) {
  if (!font) return;
  for (CWnd* child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) child->SetFont(font);
}

// Cuts at whichever comes first, a line feed or a name, and keeps both as runs of their own. "Set
// Gain first\nthen" with the name "Gain" gives "Set ", "Gain", " first", "\n", "then". A match at
// the very start yields an empty run before it, which PlaceConflictRuns drops.
std::vector<std::string> SplitConflictText(const std::string& text, const std::vector<std::string>& names) {
  std::vector<std::string> runs;
  std::string rest = text;
  for (;;) {
    size_t at = rest.find('\n'), length = 1;
    for (const std::string& name : names) {
      if (name.empty()) continue;  // an empty name would match everywhere and never advance
      const size_t found = rest.find(name);
      // Strictly smaller, so when two names match at the same place the one listed first wins.
      if (found < at) at = found, length = name.size();
    }
    if (at == std::string::npos) {
      runs.push_back(rest);
      return runs;
    }
    runs.push_back(rest.substr(0, at));
    runs.push_back(rest.substr(at, length));
    rest.erase(0, at + length);
  }
}

// Turns runs into positions without needing a window, as width does the measuring. Texts of four
// or more lines start at 0 and advance by 18, shorter ones start at 18 and advance by 36: two
// lines lie at 18 and 54, four at 0, 18, 36 and 54.
std::vector<RunPlace> PlaceConflictRuns(const std::vector<std::string>& runs, const std::vector<std::string>& names,
                                        const std::function<int(const std::string&, bool)>& width) {
  const int lines =
      1 + static_cast<int>(std::count_if(runs.begin(), runs.end(), [](const std::string& r) { return r.find('\n') != std::string::npos; }));
  const bool tight = lines >= 4 && !runs.empty();
  std::vector<RunPlace> placed;
  int x = 0, y = tight ? 0 : 18;
  for (std::string run : runs) {
    // Only blanks and tabs: a line feed at the start of a line still breaks it.
    if (x == 0) run.erase(0, std::min(run.find_first_not_of(" \t"), run.size()));
    const bool name = std::any_of(names.begin(), names.end(),
                                  [&](const std::string& n) { return !n.empty() && run.find(n) != std::string::npos; });
    // A line feed produces no place of its own and only moves to the next line, so two in a row
    // leave a blank line.
    if (!name && run.find('\n') != std::string::npos) {
      x = 0;
      y += tight ? 18 : 36;
      continue;
    }
    // A run that held only the white space after a line feed draws nothing.
    if (run.empty()) continue;
    placed.push_back({run, x, y, name});
    // DrawText shows "&&" as a single "&", so a name is measured with one of them removed, while
    // the placed text keeps both. Otherwise the next run would start too far right.
    std::string measured = run;
    if (name)
      for (size_t at; (at = measured.find("&&")) != std::string::npos;) measured.erase(at, 1);
    x += width(measured, name);
  }
  return placed;
}

}  // namespace sensorpanel

// ---- CMyColorStatic -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CMyColorStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CMyColorStatic::SetTextParts(const std::vector<std::string>& parts, const std::vector<std::string>& names) {
  sensorpanel::CreateProgramFont(10, &m_fontName);
  sensorpanel::CreateProgramFont(10, &m_fontText);
  m_arrParts = parts;
  m_arrNames = names;
  if (GetSafeHwnd()) Invalidate();
}

void CMyColorStatic::OnPaint() {
  CPaintDC dc(this);
  dc.SetBkMode(TRANSPARENT);
  auto width = [&](const std::string& text, bool name) {
    // Measures in the font that will draw the run; another one would make neighbouring runs
    // overlap or drift apart.
    dc.SelectObject(name ? &m_fontName : &m_fontText);
    return static_cast<int>(dc.GetTextExtent(text.c_str()).cx);
  };
  for (const sensorpanel::RunPlace& run : sensorpanel::PlaceConflictRuns(m_arrParts, m_arrNames, width)) {
    // All measuring is finished by now and has left some font selected, so it is chosen again for
    // each run.
    dc.SelectObject(run.name ? &m_fontName : &m_fontText);
    CRect at(run.x, run.y, run.x + 4000, run.y + 200);
    dc.DrawText(run.text.c_str(), &at, 0);
  }
}

// ---- MolbImageDisplay ---------------------------------------------------------

BEGIN_MESSAGE_MAP(MolbImageDisplay, CStatic)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void MolbImageDisplay::SetPicture(int id) {
  m_nPictureId = id;
  Invalidate();
  // The picture is painted by OnEraseBkgnd, so the redraw has to include erasing; it happens
  // before this returns.
  RedrawWindow();
}

BOOL MolbImageDisplay::OnEraseBkgnd(CDC* dc) {
  if (m_nPictureId <= 0) return static_cast<BOOL>(Default());
  CBitmap picture;
  if (!picture.LoadBitmap(static_cast<UINT>(m_nPictureId))) return TRUE;  // no such picture: nothing drawn
  BITMAP bm{};
  picture.GetBitmap(&bm);
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap* old = memory.SelectObject(&picture);
  CRect client;
  GetClientRect(&client);
  // Fills the whole client area, whatever the picture's proportions.
  dc->StretchBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back before
  // picture is destroyed.
  memory.SelectObject(old);
  return TRUE;
}

// ---- CMultilineStatic ---------------------------------------------------------

void CMultilineStatic::PreSubclassWindow() { ModifyStyle(0x1F, 0xD); }  // SS_OWNERDRAW

// Called because PreSubclassWindow makes the control owner-drawn. Everything is composed in a
// memory bitmap and copied in one go.
void CMultilineStatic::DrawItem(DRAWITEMSTRUCT* dis) {
  CDC* target = CDC::FromHandle(dis->hDC);
  CRect r;
  GetClientRect(&r);
  CString text;
  GetWindowText(text);
  CDC memory;
  memory.CreateCompatibleDC(target);
  CBitmap surface;
  surface.CreateCompatibleBitmap(target, r.Width(), r.Height());
  CBitmap* old = memory.SelectObject(&surface);
  memory.SetBkMode(TRANSPARENT);
  memory.SetTextColor(m_clrText);
  memory.FillSolidRect(&r, m_clrBack);
  if (m_font.GetSafeHandle()) memory.SelectObject(&m_font);
  CRect measure = r;
  // DT_CALCRECT only measures: it returns the height of the text wrapped to the client width and
  // draws nothing.
  const int height = memory.DrawText(text, &measure, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL);
  CRect place = r;
  // A text 32 high in a client area 60 high moves down by 14. One that is too tall gets a negative
  // offset and loses about as much at the top as at the bottom.
  place.OffsetRect(0, (r.Height() - height) / 2);
  // The offset centres the wrapped block; vertical centring applies to single
  // lines only, so it is not asked for here.
  memory.DrawText(text, &place, DT_CENTER | DT_WORDBREAK);
  target->BitBlt(0, 0, r.Width(), r.Height(), &memory, 0, 0, SRCCOPY);  // an opaque copy
  memory.SelectObject(old);
}

// ---- CStaticBracket -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CStaticBracket, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

CStaticBracket::CStaticBracket() { m_pen.CreatePen(PS_SOLID, 1, RGB(64, 64, 64)); }

CStaticBracket::~CStaticBracket() { m_pen.DeleteObject(); }

void CStaticBracket::OnPaint() {
  CPaintDC paint(this);
  CRect c;
  GetClientRect(&c);
  CMemDC1 dc(&paint);
  dc.SetBkMode(TRANSPARENT);
  dc.FillSolidRect(&c, RGB(255, 255, 255));
  CPen* old = dc.SelectObject(&m_pen);
  // An inset of 5 on each side: a 40 x 30 client gives lines from x 5 to 35 at y 5 and 25. The
  // upright stands at the left end, or at the right end for a closing bracket.
  const int x0 = c.left + 5, x1 = c.right - 5, y0 = c.top + 5, y1 = c.bottom - 5;
  dc.MoveTo(x0, y0);
  dc.LineTo(x1, y0);
  dc.MoveTo(x0, y1);
  dc.LineTo(x1, y1);
  const int bar = m_bClosing ? x1 : x0;
  dc.MoveTo(bar, y0);
  dc.LineTo(bar, y1);
  // Takes m_pen out of the DC, since the pen belongs to the control and is deleted in its
  // destructor.
  dc.SelectObject(old);
}

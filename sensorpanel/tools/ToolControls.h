// The self-drawn controls of the tool dialogs and pages: the progress bar that
// prints its percentage, the conflict text with setting names, the stretched
// picture, the centred multi-line text and the bracket.
#pragma once

#include <mfckit/controls/MemDCMolb.h>
#include <mfckit/metrics.h>  // the window layer and its names

#include <functional>
#include <string>
#include <vector>

// The off-screen surface of one paint, shared with the workbench's controls.
using CMemDC1 = CMemDCMolb;

// A progress bar that keeps its own range and position, draws the filled
// part and prints the percentage (or a fixed text set with WM_SETTEXT) over
// both parts in their own text colours.
class CTextProgressCtrl : public CProgressCtrl {
 public:
  CTextProgressCtrl();
  // -1 without a window; else the previous position. Redraws only when the
  // filled width changes.
  int SetPos(int pos);
  // The text printed now: the fixed text, else the percentage.
  CString ShownText() const;
  int FilledWidth(int clientWidth) const;

  int m_nPos = 0;
  int m_nMax = 100;
  int m_nMin = 0;
  CString m_strText;
  BOOL m_bShowText = TRUE;
  int m_nFilledWidth = -1;
  COLORREF m_clrBar = RGB(0, 255, 0);
  COLORREF m_clrBack;
  COLORREF m_clrTextOnBack = RGB(0, 0, 255);
  COLORREF m_clrTextOnBar = RGB(0, 0, 255);

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  double Fraction() const;
};

namespace sensorpanel {

// The program's font family at size pixels (at 96 dots per inch) scaled by the
// screen's resolution.
void CreateProgramFont(int size, CFont* font);
// Every child of the window gets the font (none: they keep theirs).
void GiveChildrenFont(CWnd* window, CFont* font);

// Cuts a conflict text into runs that alternate between plain text and tokens
// (a line feed or a setting name, whichever starts first; a line feed wins a
// tie, then the name earlier in the list). Joined, the runs give the text.
std::vector<std::string> SplitConflictText(const std::string& text, const std::vector<std::string>& names);

// Where each run of a conflict text is drawn: short texts (fewer than four
// lines) start 18 pixels down with 36-pixel lines, longer ones at the top with
// 18-pixel lines; text after a line feed loses its leading white space.
struct RunPlace {
  std::string text;  // as drawn
  int x, y;
  bool name;         // drawn in the names' font
};
std::vector<RunPlace> PlaceConflictRuns(const std::vector<std::string>& runs, const std::vector<std::string>& names,
                                        const std::function<int(const std::string&, bool name)>& width);

}  // namespace sensorpanel

// The conflict dialog's text: the runs drawn one after another, names in
// their own font.
class CMyColorStatic : public CStatic {
 public:
  void SetTextParts(const std::vector<std::string>& parts, const std::vector<std::string>& names);
  const std::vector<std::string>& Parts() const { return m_arrParts; }

  CFont m_fontName;
  CFont m_fontText;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<std::string> m_arrParts;
  std::vector<std::string> m_arrNames;
};

// A bitmap resource stretched over the whole control, painted as its background.
class MolbImageDisplay : public CStatic {
 public:
  void SetPicture(int id);
  int m_nPictureId = -1;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()
};

// The window text word-wrapped and centred both ways, in the owner's colours
// and font.
class CMultilineStatic : public CStatic {
 public:
  void PreSubclassWindow() override;
  void DrawItem(DRAWITEMSTRUCT* dis) override;

  COLORREF m_clrBack = RGB(240, 240, 240);
  COLORREF m_clrText = RGB(0, 0, 0);
  CFont m_font;
};

// A dark grey "[" (or "]" when closing) inset 5 pixels in a white control.
class CStaticBracket : public CStatic {
 public:
  CStaticBracket();
  ~CStaticBracket() override;
  int m_bClosing = 0;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CPen m_pen;
};

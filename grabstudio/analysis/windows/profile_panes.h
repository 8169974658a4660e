// The two dockable line-profile panes of the main frame: the image row
// ("Horizontal Line Profile") or column ("Vertical Line Profile") through the
// last clicked point, one sample per screen column (row) of the main image
// window, as additively mixed bars or as lines per channel.
#pragma once

#include <mfc/frame.h>
#include <mfc/mfc.h>

#include "analysis_host.h"
#include "../core/profile.h"  // not the workbench's profile.h of the same name

namespace grabstudio {

class CWaveformWnd : public mfc::CDockablePane {
 public:
  explicit CWaveformWnd(bool vertical) : m_bVertical(vertical) {}
  void Attach(AnalysisHost* host) { m_pHost = host; }
  // Draws the pane's client area (its paint, into a memory bitmap).
  void Draw(mfc::CDC& dc, const mfc::CRect& client);

  bool m_bShowRed = true, m_bShowGreen = true, m_bShowBlue = true, m_bShowClear = true;
  int m_nDrawMode = 0;  // 0 bars, 1 lines
  bool m_bAdaptive = false;
  int m_nMaxValue = 256;
  int m_nChannels = 1;
  int m_nGridX = 4, m_nGridY = 4;
  analysis::ProfileSampling m_last;  // the samples of the last paint
  mfc::RECT m_rcPlot{0, 0, 0, 0};

  afx_msg int OnCreate(mfc::CREATESTRUCT* cs);
  afx_msg void OnPaint();
  afx_msg void OnSize(mfc::UINT type, int cx, int cy);
  afx_msg mfc::BOOL OnEraseBkgnd(mfc::CDC*) { return mfc::TRUE; }
  // Menu 425 (horizontal) or 426 (vertical): the channels, the mode and the
  // 8-bit display values.
  afx_msg void OnContextMenu(mfc::CWnd* wnd, mfc::CPoint point);
  afx_msg void OnInitMenuPopup(mfc::CMenu* popup, mfc::UINT index, mfc::BOOL sysMenu);
  afx_msg void OnMenuCommand(mfc::UINT id);
  afx_msg void OnUpdateMenuItem(mfc::CCmdUI* ui);

 private:
  void DrawSamples(mfc::CDC& dc, int fullScale);
  // The item of this pane's menu that `id` is (-1 for none).
  int MenuItem(mfc::UINT id) const;
  AnalysisHost* m_pHost = nullptr;
  bool m_bVertical;
  mfc::CFont m_font;
  mfc::CPen m_penGrid{mfc::PS_DOT, 1, mfc::RGB(64, 64, 64)};
  DECLARE_MESSAGE_MAP()
};

class CWaveformXWnd : public CWaveformWnd {
 public:
  CWaveformXWnd() : CWaveformWnd(false) {}
};
class CWaveformYWnd : public CWaveformWnd {
 public:
  CWaveformYWnd() : CWaveformWnd(true) {}
};

}  // namespace grabstudio

// The plot window of the histogram and ROI dialogs: up to five histograms of
// 64-bit counts drawn as bar columns over a dotted 4 x 4 grid, each scaled to
// its own maximum, with labelled axes while the gray histogram is shown, a
// zoomable and scrollable value axis and a read-out of the counts under the
// cursor while the left button is held. The owner fills the arrays under
// m_csHist; the chart only copies, draws and reads them.
#pragma once

#include <mfc/mfc.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace grabstudio {

class AnalysisHost;

class CHistogramChart : public mfc::CButton {
 public:
  CHistogramChart();
  ~CHistogramChart() override;

  // The host whose application font labels the axes.
  void Attach(AnalysisHost* host) { m_pHost = host; }
  // What attaching to the owner's button runs: tool tip and scroll bar.
  void PreSubclassWindow();
  // Mouse moves reach the read-out's tip.
  mfc::BOOL PreTranslateMessage(mfc::MSG* msg) override;
  void ApplyZoom();
  // Clears all five arrays (the owner holds m_csHist).
  void ClearBlock();
  // Read-out text at a client point; empty outside the plot.
  mfc::CString TipTextAt(mfc::CPoint point);
  const mfc::CString& TipText() const { return m_strTip; }
  // Bins across the plot after the last paint (labels).
  int FirstBin() const { return m_nFirstBin; }
  int EndBin() const { return m_nEndBin; }
  int64_t CountMax() const { return m_nCountMax; }
  const mfc::RECT& PlotRect() const { return m_rcPlot; }

  int64_t* m_pRedHist;
  int64_t* m_pGreenHist;
  int64_t* m_pBlueHist;
  int64_t* m_pClearHist;
  int64_t* m_pGrayHist;
  std::mutex m_csHist;
  bool m_bShowRed = true, m_bShowGreen = true, m_bShowBlue = true, m_bShowClear = true, m_bShowGray = true;
  int m_nChannels = 0;
  int m_nExtraBits = 0;
  bool m_bYCbCr = false;
  int m_nZoom = 1;

  afx_msg void OnLButtonDown(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnLButtonUp(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnMouseMove(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnPaint();
  afx_msg mfc::BOOL OnEraseBkgnd(mfc::CDC*) { return mfc::TRUE; }
  afx_msg void OnHScroll(mfc::UINT code, mfc::UINT pos, mfc::CScrollBar*);

 private:
  int Bins() const { return 256 << m_nExtraBits; }
  double BarWidth() const;
  int64_t CopyForDrawing(const int64_t* source);
  void DrawGrid(mfc::CDC& dc);
  void DrawAxes(mfc::CDC& dc, const mfc::CRect& client);
  void DrawBars(mfc::CDC& dc, const int64_t* counts, mfc::COLORREF colour);
  void UpdateTip(mfc::CPoint point);

  std::vector<int64_t> m_pHistBlock;  // red, blue, green, gray, clear
  std::vector<int64_t> m_pDrawHist;
  int m_nLastZoom = 1;
  double m_dScroll = 0;
  mfc::RECT m_rcPlot{0, 0, 0, 0};
  int m_nFirstBin = 0, m_nEndBin = 256;
  int64_t m_nCountMin = 0, m_nCountMax = 256;
  int m_nGridX = 4, m_nGridY = 4;
  mfc::CPen m_penGrid;
  mfc::CFont m_font;
  bool m_bFontReady = false;
  AnalysisHost* m_pHost = nullptr;
  mfc::CToolTipCtrl m_tooltip;
  mfc::CString m_strTip;
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio

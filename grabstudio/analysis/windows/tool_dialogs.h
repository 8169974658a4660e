// The small tool windows: the FFT window of one image column, the length
// measurement readout, and the pixel viewer's table of the raw frame.
#pragma once

#include <mfckit/BaseDialogEx.h>
#include <mfc/chart.h>
#include <mfc/grid.h>

#include <memory>

#include "analysis_host.h"
#include "fft.h"
#include "image_settings.h"
#include "measure.h"

namespace grabstudio {

inline constexpr mfc::UINT IDD_FFT = 496;
inline constexpr mfc::UINT IDD_MEASURE_LENGTH = 468;
inline constexpr mfc::UINT IDD_PIXEL_VIEWER = 329;

class CFftDlg : public CBaseDialogEx {
 public:
  explicit CFftDlg(mfc::CWnd* parent = nullptr);
  mfc::BOOL CreateHidden(mfc::CWnd* parent);
  // Plots the magnitude spectrum of the column's values (top to bottom).
  void ShowColumnSpectrum(const double* values, int count, int column);

  mfc::BOOL OnInitDialog() override;
  void DoDataExchange(mfc::CDataExchange* dx) override;
  mfc::BOOL PreTranslateMessage(mfc::MSG* msg) override;

  mfc::CStatic m_staticColumn;
  mfc::CChartCtrl m_chart;
  mfc::CChartLineSerie* m_pSeries = nullptr;
  mfc::CChartStandardAxis* m_pBottomAxis = nullptr;
  mfc::CChartStandardAxis* m_pLeftAxis = nullptr;
  int m_nFftSize = 0;
  int m_nHalf = 0;

 private:
  analysis::SpectrumWorkspace workspace_;
  DECLARE_MESSAGE_MAP()
};

// Enter and Escape never close the tool windows.
bool SwallowDialogKeys(const mfc::MSG* msg);


class CMeasureLengthDlg : public CBaseDialogEx {
 public:
  explicit CMeasureLengthDlg(mfc::CWnd* parent = nullptr);
  mfc::BOOL CreateHidden(mfc::CWnd* parent);
  // The frame's side: the settings it keeps, the end of the measuring mode
  // and what follows a new scale ("Set").
  void Attach(LengthSettings* settings, std::function<void()> onClosed, std::function<void()> onSet = {}) {
    m_pSettings = settings;
    m_onClosed = std::move(onClosed);
    m_onSet = std::move(onSet);
  }
  void LoadSettings();
  // The main image window's repaint: both end points in image pixels.
  void UpdateLength(int x1, int y1, int x2, int y2);

  mfc::BOOL OnInitDialog() override;
  void DoDataExchange(mfc::CDataExchange* dx) override;
  mfc::BOOL PreTranslateMessage(mfc::MSG* msg) override;
  afx_msg void OnSet();
  afx_msg void OnClose();

  double m_dPixelLength = 1.0;
  int m_nUnit = 0;
  int m_bActive = 0;

 private:
  LengthSettings* m_pSettings = nullptr;
  std::function<void()> m_onClosed, m_onSet;
  DECLARE_MESSAGE_MAP()
};

class CShowDiagram : public CBaseDialogEx {
 public:
  explicit CShowDiagram(mfc::CWnd* parent = nullptr);
  mfc::BOOL CreateHidden(mfc::CWnd* parent);
  // The frame's side: the frame's host, then RefreshTable after showing it
  // and after every change of the image format.
  void Attach(AnalysisHost* host) { m_pHost = host; }
  void RefreshTable();
  void Toggle();
  // The text of a grid cell, read from the frame under its lock.
  mfc::CString CellText(int row, int column);

  mfc::BOOL OnInitDialog() override;
  void DoDataExchange(mfc::CDataExchange* dx) override;
  afx_msg void OnDecimal();
  afx_msg void OnHexadecimal();
  afx_msg void OnSize(mfc::UINT type, int cx, int cy);
  afx_msg void OnPaint();
  // A right-button release does nothing here, not even the default.
  afx_msg void OnRButtonUp(mfc::UINT, mfc::CPoint) {}
  afx_msg void OnClose();

  int m_nFormat = 0;
  int m_bHex = 1;
  int m_bActive = 0;
  int m_nRowCount = 20;
  int m_nColumnCount = 8;
  mfc::CGridCtrl m_grid;

 private:
  static mfc::BOOL GetCellText(mfc::GV_DISPINFO* info, mfc::LPARAM param);
  AnalysisHost* m_pHost = nullptr;
  mfc::CFont m_font;  // the cells' font
  int m_nButtonHeight = 0;
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio

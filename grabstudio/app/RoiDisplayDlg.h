// One region of the ROI table shown live in a window of its own: a resizable
// modeless popup that hosts a region image window, tiles itself with its
// siblings over the screen and copies its region out of every processed frame.
#pragma once

#include <mfc/dialog.h>

#include <functional>
#include <memory>

#include "GrabstudioROIWnd.h"
#include "analysis_host.h"
#include "roi_display.h"

namespace grabstudio {

inline constexpr mfc::UINT IDD_ROI_DISPLAY = 511;

class CROIDisplayDlg : public mfc::CDialogEx {
 public:
  explicit CROIDisplayDlg(AnalysisHost& host);
  ~CROIDisplayDlg() override;

  // Creates the window from its template with `parent` as parent and shows it.
  bool Open(mfc::CWnd* parent);
  // The region image (and, with a Bayer pattern, the colour and plane images)
  // for the current raw frame, then the zoom reset; nothing without a frame.
  void PrepareRoiImages();
  // Copies the region out of the raw frame when it fits, sets the caption and
  // repaints.
  void UpdateRoiImages();

  std::unique_ptr<CGrabstudioROIWnd> m_pRoiWnd;
  int m_nRoiIndex = 0;
  int m_nRoiCount = 0;
  analysis::RoiRecord m_roi{0, 0, 0, 0};
  // "Display Setting...": the document's display settings dialog, run by the
  // frame, which then pushes the settings into every ROI display window.
  std::function<void()> runDisplaySetting;

  mfc::BOOL OnInitDialog() override;
  afx_msg int OnCreate(mfc::CREATESTRUCT* cs);
  afx_msg void OnPaint();
  afx_msg void OnSize(mfc::UINT type, int cx, int cy);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnContextMenu(mfc::CWnd*, mfc::CPoint point);
  afx_msg void OnInitMenuPopup(mfc::CMenu* popup, mfc::UINT index, mfc::BOOL sysMenu);
  afx_msg void OnZoomFit();
  afx_msg void OnUpdateZoomFit(mfc::CCmdUI* ui);
  afx_msg void OnFixedZoom(mfc::UINT id);
  afx_msg void OnUpdateFixedZoom(mfc::CCmdUI* ui);
  afx_msg void OnDataFormat(mfc::UINT id);
  afx_msg void OnUpdateDataFormat(mfc::CCmdUI* ui);
  afx_msg void OnDisplayMode(mfc::UINT id);
  afx_msg void OnUpdateDisplayMode(mfc::CCmdUI* ui);
  afx_msg void OnGotoPixel();
  afx_msg void OnDisplaySetting() {
    if (runDisplaySetting) runDisplaySetting();
  }
  afx_msg void OnUpdateBlankImage(mfc::CCmdUI* ui) { ui->Enable(mfc::FALSE); }

 private:
  void FitRoiWindow();
  // The image the hosted window shows: the plane image of a Bayer frame in a
  // channel mode, the region image otherwise; null without one.
  const ImageBuffer* ShownImage() const;
  bool BayerNaming() const;
  void SetZoom(double zoom);
  AnalysisHost& host_;
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio

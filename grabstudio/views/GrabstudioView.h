// The document's one view: it owns the main image window and keeps it filling
// its client area, shows the image context menus and handles the zoom,
// display-mode and number-format commands.
#pragma once

#include <mfc/devnotify.h>
#include <mfc/docview.h>
#include <mfc/mfc.h>

#include <functional>

#include "GrabstudioMainWnd.h"

namespace grabstudio {

// Basic mode: the advanced tools are hidden (decided by the main frame).
extern bool g_bBasicMode;

// Dialogs of other modules that the view opens; unset, the command does nothing.
struct ViewDialogs {
  // The pixel dialog: in, the largest column and row and the starting pixel;
  // out, the chosen pixel. False when cancelled.
  std::function<bool(int maxColumn, int maxRow, IPoint& pixel)> gotoPixel;
  // The open analysis windows follow the shown image: it changed (display
  // mode, new images), or the frame was blanked (their point goes to 0, 0).
  std::function<void()> imagesChanged;
  std::function<void()> imageBlanked;
};
ViewDialogs& TheViewDialogs();

class CGrabstudioView : public mfc::CView {
 public:
  DECLARE_DYNCREATE(CGrabstudioView)
  CGrabstudioView();
  ~CGrabstudioView() override;

  CGrabstudioDoc* GetWorkbenchDocument() const;
  CGrabstudioMainWnd& ImageWindow() { return imageWindow_; }
  // After the document re-allocated or loaded its images.
  void RefreshImageViews();
  void SetZoom(double zoom);
  void OnDraw(mfc::CDC*) override {}
  void OnInitialUpdate() override;
  mfc::BOOL PreCreateWindow(mfc::CREATESTRUCT& cs) override;

  afx_msg int OnCreate(mfc::CREATESTRUCT* cs);
  afx_msg void OnDestroy();
  afx_msg void OnSize(mfc::UINT type, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnContextMenu(mfc::CWnd*, mfc::CPoint point);
  afx_msg void OnRButtonUp(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnZoomIn();
  afx_msg void OnZoomOut();
  afx_msg void OnZoomFit();
  afx_msg void OnFixedZoom(mfc::UINT id);
  afx_msg void OnUpdateFixedZoom(mfc::CCmdUI* ui);
  afx_msg void OnUpdateZoomFit(mfc::CCmdUI* ui);
  afx_msg void OnDataFormat(mfc::UINT id);
  afx_msg void OnUpdateDataFormat(mfc::CCmdUI* ui);
  afx_msg void OnDisplayMode(mfc::UINT id);
  afx_msg void OnUpdateDisplayMode(mfc::CCmdUI* ui);
  afx_msg void OnDisplaySetting();
  afx_msg void OnGotoPixel();
  afx_msg void OnBlankImage();
  afx_msg void OnUpdateBlankImage(mfc::CCmdUI* ui);
  mfc::LRESULT OnDeviceChange(mfc::WPARAM, mfc::LPARAM);

 private:
  void ShowContextMenu(mfc::CPoint screen);
  CGrabstudioMainWnd imageWindow_;
  mfc::HDEVNOTIFY deviceNotify_ = nullptr;  // the device-change registration
  DECLARE_MESSAGE_MAP()
};

// The zoom that a fixed-zoom command sets (0 for other ids).
double FixedZoomFor(unsigned id);
// The display format a display-mode command sets (-1 for other ids).
int DisplayFormatFor(unsigned id);
// The pixel-value format a data-format command sets.
int DataFormatFor(unsigned id);

}  // namespace grabstudio

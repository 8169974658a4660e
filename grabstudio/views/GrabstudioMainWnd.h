// The main image window: shows the document's frame through the display
// canvas and the OpenGL renderer, with wheel zoom, right-button panning and
// the marker; it tells the frame what the user pointed at.
#pragma once

#include <mfc/mfc.h>

#include <atomic>
#include <chrono>

#include "composition.h"
#include "display_canvas.h"
#include "gl_renderer.h"
#include "image_view_state.h"
#include "roi.h"
#include "window_notices.h"

namespace grabstudio {

class CGrabstudioDoc;

// What the image window asks of the frame around it.
class ImageWindowHost {
 public:
  virtual ~ImageWindowHost() = default;
  // The visible line-profile panes redraw at once.
  virtual void RedrawProfiles() {}
  // The marker moved to image pixel (x, y): the analysis windows that follow it.
  virtual void MarkerPixelChanged(int x, int y) {}
  // The ROI was set, drawn, moved, resized or removed (the ROI statistics recompute).
  virtual void RoiChanged() {}
  // The measurement line between two image pixels (the length-measurement tool).
  virtual void MeasureLine(const IRegion& pixels) {}
  // The measurement rulers' unit and length of one image pixel.
  virtual int MeasureUnit() const { return 0; }
  virtual double MeasurePixelSize() const { return 1.0; }
};

class CGrabstudioMainWnd : public mfc::CWnd {
 public:
  CGrabstudioMainWnd();
  ~CGrabstudioMainWnd() override;

  void SetDocument(CGrabstudioDoc* document) { document_ = document; }
  CGrabstudioDoc* GetDocument() const { return document_; }
  ImageWindowHost* host = nullptr;

  CompositionSources Sources() const;
  ImageBuffer* GetDisplaySource() const;
  void GetImageSize(int& width, int& height) const;
  void ResetZoom(bool recentre);
  void ApplyZoom(bool aboutCursor);
  void RecreateCanvas();
  void CenterOnImagePoint(int x, int y);
  void NotifyMarkerMoved();
  void RepaintOverlays();
  void UpdateScrollBars();
  IPoint MarkerPixel() const;
  // The ROI operations of the analysis tools.
  bool SetRoiRect(int x, int y, int width, int height, bool wholeImage);
  IRect GetRoiImageRect();
  RoiState roi;
  mfc::CRect Client() const;
  // The right button's press and release (for the view's context-menu rule).
  std::chrono::steady_clock::duration RightButtonHeld() const { return rightUp_ - rightDown_; }

  ImageViewState view;
  DisplayCanvas canvas;
  CGLRenderer renderer;
  bool recompose = true;
  std::atomic<int> painting{0};
  WindowNotices notices{this};

  afx_msg int OnCreate(mfc::CREATESTRUCT* cs);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg void OnSize(mfc::UINT type, int cx, int cy);
  afx_msg mfc::BOOL OnEraseBkgnd(mfc::CDC*) { return mfc::FALSE; }
  afx_msg void OnLButtonDown(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnLButtonUp(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnLButtonDblClk(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnRButtonDown(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnRButtonUp(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnMouseMove(mfc::UINT flags, mfc::CPoint point);
  afx_msg mfc::BOOL OnMouseWheel(mfc::UINT flags, short delta, mfc::CPoint point);
  afx_msg mfc::BOOL OnSetCursor(mfc::CWnd*, mfc::UINT, mfc::UINT);
  afx_msg void OnHScroll(mfc::UINT code, mfc::UINT pos, mfc::CScrollBar*);
  afx_msg void OnVScroll(mfc::UINT code, mfc::UINT pos, mfc::CScrollBar*);
  mfc::LRESULT OnRepaintRequest(mfc::WPARAM, mfc::LPARAM);

 private:
  void Scroll(int bar, mfc::UINT code, mfc::UINT pos);
  bool RoiOrMeasureMode() const;
  void RoiPixelsFromWindow();
  void RoiChanged();
  void DrawOverlays(const mfc::CRect& client);
  int leftPressed_ = 0;
  mfc::CPoint leftDownPoint_;
  std::chrono::steady_clock::time_point leftDown_{};
  CGrabstudioDoc* document_ = nullptr;
  std::chrono::steady_clock::time_point rightDown_{}, rightUp_{};
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio

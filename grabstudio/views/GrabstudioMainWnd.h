// The main image window: shows the document's frame through the display
// canvas and the OpenGL renderer, with wheel zoom, right-button panning and
// the marker; it tells the frame what the user pointed at.
#pragma once

#include <mfc/mfc.h>

#include <atomic>
#include <chrono>

#include "image_window_base.h"
#include "roi.h"

namespace grabstudio {

class CGrabstudioDoc;

// What the image window asks of the frame around it.
class ImageWindowHost {
 public:
  virtual ~ImageWindowHost() = default;
  // The visible line-profile panes redraw at once.
  virtual void RedrawProfiles() {}
  // The workbench's common dialog font; none: the templates' own.
  virtual mfc::CFont* DialogFont() { return nullptr; }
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

class CGrabstudioMainWnd : public CImageWindowBase {
 public:
  CGrabstudioMainWnd();
  ~CGrabstudioMainWnd() override;

  void SetDocument(CGrabstudioDoc* document) { document_ = document; }
  CGrabstudioDoc* GetDocument() const { return document_; }
  ImageWindowHost* host = nullptr;

  CompositionSources Sources() const override;
  bool HasImages() const override { return document_ != nullptr; }
  int CanvasChannels() const override;
  void ResetZoom(bool recentre) override;
  void ApplyZoom(bool aboutCursor) override;
  void NotifyMarkerMoved() override;
  // The ROI operations of the analysis tools.
  bool SetRoiRect(int x, int y, int width, int height, bool wholeImage);
  IRect GetRoiImageRect();
  RoiState roi;

  afx_msg void OnLButtonDown(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnLButtonUp(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnLButtonDblClk(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnMouseMove(mfc::UINT flags, mfc::CPoint point);
  afx_msg int OnCreate(mfc::CREATESTRUCT* cs);
  afx_msg mfc::BOOL OnSetCursor(mfc::CWnd*, mfc::UINT, mfc::UINT);
  // The cursor over window point (x, y): the ROI's sizing and move cursors in
  // ROI mode, the cross elsewhere in the client area, the arrow outside.
  mfc::UINT_PTR CursorAt(int x, int y) const;
  // The pixel tooltip's text ("%d,%d" of the image pixel under the mouse).
  mfc::CString ToolTipText() const;

 protected:
  void ShownPartMoved() override;
  void DrawOverlays(const mfc::CRect& client) override;
  void Painted(int milliseconds) override;

 private:
  bool RoiOrMeasureMode() const;
  void RoiPixelsFromWindow();
  void RoiChanged();
  void UpdateToolTip(mfc::CPoint point);
  mfc::CToolTipCtrl toolTip_;
  IPoint toolTipPoint_;
  int leftPressed_ = 0;
  mfc::CPoint leftDownPoint_;
  std::chrono::steady_clock::time_point leftDown_{};
  CGrabstudioDoc* document_ = nullptr;
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio

// What both image windows share: the view state, the canvas and the OpenGL
// renderer, the paint (composition, pixel transfer, overlays), wheel zoom,
// right-button panning and the scroll bars. The main image window shows the
// document's images, the ROI image window its own.
#pragma once

#include <mfc/mfc.h>

#include <atomic>
#include <chrono>

#include "composition.h"
#include "display_canvas.h"
#include "gl_renderer.h"
#include "image_view_state.h"
#include "window_notices.h"

namespace grabstudio {

class CImageWindowBase : public mfc::CWnd {
 public:
  CImageWindowBase();
  ~CImageWindowBase() override;

  // The images and settings the window composes from, and the display format
  // the composition works with; false from HasImages leaves paints empty.
  virtual CompositionSources Sources() const = 0;
  virtual int CompositionFormat() const { return view.displayFormat; }
  virtual bool HasImages() const = 0;
  virtual int CanvasChannels() const;

  ImageBuffer* GetDisplaySource() const;
  void GetImageSize(int& width, int& height) const;
  virtual void ResetZoom(bool recentre);
  virtual void ApplyZoom(bool aboutCursor);
  void RecreateCanvas();
  virtual void CenterOnImagePoint(int x, int y);
  virtual void NotifyMarkerMoved() {}
  void RepaintOverlays();
  void UpdateScrollBars();
  IPoint MarkerPixel() const;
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
  afx_msg void OnRButtonDown(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnRButtonUp(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnMouseMove(mfc::UINT flags, mfc::CPoint point);
  afx_msg mfc::BOOL OnMouseWheel(mfc::UINT flags, short delta, mfc::CPoint point);
  afx_msg mfc::BOOL OnSetCursor(mfc::CWnd*, mfc::UINT, mfc::UINT);
  afx_msg void OnHScroll(mfc::UINT code, mfc::UINT pos, mfc::CScrollBar*);
  afx_msg void OnVScroll(mfc::UINT code, mfc::UINT pos, mfc::CScrollBar*);
  mfc::LRESULT OnRepaintRequest(mfc::WPARAM, mfc::LPARAM);
  mfc::LRESULT OnWindowPosChanged(mfc::WPARAM, mfc::LPARAM);

 protected:
  // After the shown part of the image moved (panning, scrolling, centring).
  virtual void ShownPartMoved() {}
  virtual void DrawOverlays(const mfc::CRect& client) = 0;
  // The paint's duration, for windows that report it.
  virtual void Painted(int milliseconds) {}

 private:
  void Scroll(int bar, mfc::UINT code, mfc::UINT pos);
  void SetViewport(const mfc::CRect& client);
  std::chrono::steady_clock::time_point rightDown_{}, rightUp_{};
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio

// Double-buffered painting: the windows draw into a memory bitmap of the
// client area, which is copied to the window in one block when this ends.
#pragma once

#include <mfc/mfc.h>

namespace grabstudio {

class BufferedPaint {
 public:
  explicit BufferedPaint(mfc::CWnd* wnd) : paint_(wnd) {
    wnd->GetClientRect(&client_);
    dc_.CreateCompatibleDC(&paint_);
    bitmap_.CreateCompatibleBitmap(&paint_, client_.Width(), client_.Height());
    old_ = dc_.SelectObject(&bitmap_);
  }
  ~BufferedPaint() {
    paint_.BitBlt(0, 0, client_.Width(), client_.Height(), &dc_, 0, 0, mfc::SRCCOPY);
    dc_.SelectObject(old_);
  }
  BufferedPaint(const BufferedPaint&) = delete;
  BufferedPaint& operator=(const BufferedPaint&) = delete;
  mfc::CDC& dc() { return dc_; }
  const mfc::CRect& client() const { return client_; }

 private:
  mfc::CPaintDC paint_;
  mfc::CRect client_;
  mfc::CDC dc_;
  mfc::CBitmap bitmap_;
  mfc::CBitmap* old_ = nullptr;
};

}  // namespace grabstudio

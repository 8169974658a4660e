// The image window of one ROI display window: it owns the ROI's images and
// display settings, draws along the main image window's path, always shows
// the marker cross, and the left button only places the marker.
#pragma once

#include <mutex>

#include "image_window_base.h"

namespace grabstudio {

// Releases a heap-allocated image record and deletes it.
void DeleteImageBuffer(ImageBuffer* image);

class CGrabstudioROIWnd : public CImageWindowBase {
 public:
  CGrabstudioROIWnd();
  ~CGrabstudioROIWnd() override;

  CompositionSources Sources() const override;
  // 1-4 show one position of every 2 x 2 cell of a Bayer frame.
  int CompositionFormat() const override;
  bool HasImages() const override { return true; }
  void CenterOnImagePoint(int x, int y) override;
  // The cross follows the marker at once (a size, a pan, a wheel zoom).
  void NotifyMarkerMoved() override;

  // The ROI's images, filled by the ROI display tool under `imageLock`.
  ImageBuffer* rawImage;
  ImageBuffer* colourImage;
  ImageBuffer* quadImage;
  mutable std::mutex imageLock;
  // Display settings copied in by the document.
  int bayerPattern = 0;
  bool adaptive = false;
  int pixelFormatCode = 8;
  int eightBitWindow = 0;
  int bitRangeLsb = -1;
  int colourLayout = 0;

  afx_msg void OnLButtonDown(mfc::UINT flags, mfc::CPoint point);
  afx_msg void OnLButtonUp(mfc::UINT flags, mfc::CPoint point);

 protected:
  void DrawOverlays(const mfc::CRect& client) override;

 private:
  void DrawMarkerNow();
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio

// The caption that the skinned window bases share (the dialog base and the
// workbench's property-sheet base): a view of their caption members, laid
// out, painted and hit-tested in one place.
#pragma once

#include <mfckit/metrics.h>

struct SkinCaptionView {
  CWnd* wnd;
  const CString& title;
  CRect &icon, &titleRc, &minBtn, &maxBtn, &closeBtn;
  BOOL minBox, maxBox, closeBox;
  BOOL &minHot, &maxHot, &closeHot;
  COLORREF caption, frame, titleText;
};

// Icon, title and buttons from the right; the title starts at titleLeft, or
// gap right of the icon when the window has one.
void LayoutSkinCaption(const SkinCaptionView& v, int titleLeft, int gap);
// The caption off-screen, then the frame line round the window. The band is
// `height` pixels high (0: the kit's caption height).
void PaintSkinCaption(const SkinCaptionView& v, int height = 0);
// The hit code of the resize borders (`border` pixels wide) for a screen point
// in the window rectangle; HTNOWHERE off the borders.
LRESULT SkinBorderHit(const CRect& windowRect, CPoint point, int border);
// The hit of a screen point, or false to leave it to the default: caption
// buttons and the drag band (dragBand pixels) are HTCAPTION; the resize
// borders (border pixels) exist only with a maximise box.
bool SkinHitTest(const SkinCaptionView& v, CPoint screen, int border, int dragBand, LRESULT& hit);
// A caption button released under the point acts (close, minimise,
// maximise); false when none was hit. `gone` tells that the window closed.
bool SkinButtonUp(const SkinCaptionView& v, CPoint screen, bool& gone);
// A press on a caption button waits for its release.
bool SkinOnButton(const SkinCaptionView& v, CPoint screen);
// Updates the hot flags for the point; true when one changed.
bool SkinHotUpdate(const SkinCaptionView& v, CPoint screen);
// The workbench build's window region: rounded 5 x 5 corners over the window.
void SetSkinRoundRegion(CWnd* wnd, CRgn& region);
// Maximised to the work area (plus the frame line), at least 120 x 120.
void SkinMinMaxInfo(MINMAXINFO* mmi);

/*
 * Ticks and labels are drawn first, then the bar below them. The black section uses the same
 * position formula as the ticks, so it starts and ends exactly on ticks.
 */
#include "bit_range_picture.h"

namespace grabstudio {

using namespace mfc;

void DrawBitRangePicture(CDC& dc, const CRect& rc, int B, bool eight, int lsb) {
  // Positions divide by B - 1, so fewer than two bits cannot be laid out.
  if (B < 2) return;
  const int W = rc.Width(), H = rc.Height();
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* oldPen = dc.SelectObject(&pen);
  CFont font;
  font.CreatePointFont(75, "Times New Roman");
  CFont* oldFont = dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  for (int i = 0; i < B; ++i) {
    const int x = rc.left + (W - 40) * i / (B - 1) + 20;
    dc.MoveTo(x, rc.top + (H - 16) / 3 + 8);
    dc.LineTo(x, rc.top + (2 * H - 32) / 3 + 8);
    const int bit = B - 1 - i;
    CString label;
    int shift = bit >= 10 ? 5 : 3;
    if ((eight && bit == lsb) || (!eight && bit == 0))
      label = "LSB", shift = 8;
    else if ((eight && bit == lsb + 7) || (!eight && bit == B - 1))
      label = "MSB", shift = 8;
    else
      label.Format("%d", bit);
    dc.TextOut(x - shift, rc.top + 8, label);
  }
  const int barTop = rc.top + (2 * H - 32) / 3 + 8;
  dc.FillSolidRect(rc.left + 20, barTop, W - 40, rc.bottom - 8 - barTop, RGB(181, 181, 181));
  // A window reaching past the top bit shows none kept.
  if (!eight || B - lsb - 8 >= 0) {
    // The tick of bit lsb + 7 has index B - lsb - 8. With B = 12 and lsb = 2 the black runs from
    // tick 2 to tick 9.
    const int from = eight ? (B - lsb - 8) * (W - 40) / (B - 1) + 20 : 20;
    const int to = eight ? (B - lsb - 1) * (W - 40) / (B - 1) + 20 : W - 20;
    dc.FillSolidRect(rc.left + from, barTop, to - from, rc.bottom - 8 - barTop, RGB(0, 0, 0));
  }
  // The old objects go back before pen and font are destroyed, since GDI objects must not be
  // deleted while selected.
  dc.SelectObject(oldPen);
  dc.SelectObject(oldFont);
}

}  // namespace grabstudio

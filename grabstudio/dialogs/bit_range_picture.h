// The picture of a sample's bits under a bit-range choice: a tick and a
// label per bit (most significant on the left, "LSB" and "MSB" at the ends of
// the kept range), a grey bar, and in black the bits that are kept.
#pragma once

#include <mfc/mfc.h>

namespace grabstudio {

// Draws into `area` of `dc` for `bits` bits per sample; with `eightBits` the
// eight bits from `lsb` up are kept, otherwise all of them.
void DrawBitRangePicture(mfc::CDC& dc, const mfc::CRect& area, int bits, bool eightBits, int lsb);

}  // namespace grabstudio

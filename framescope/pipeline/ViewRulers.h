// The rulers of the image views: grey bands along the top and left edges
// with ticks every 10 view pixels (longer every 50 and 100), the unit in the
// corner and a label every 100 pixels giving the length they span.
#pragma once

#include <QColor>
#include <QStringList>

class QPainter;
class QSize;

// The bands along the top and left edges.
inline const QColor kRulerBand{102, 102, 102};

// "%.2f" of pixelLength x d / scale for d = 0, 100, ... along `length`
// view pixels: (length - 26) / 100 + 1 labels, none below 26 pixels.
QStringList rulerLabels(int length, int pixelLength, double scale);

// Paints both rulers over a view of `size`: the bands, with a white pen the
// base lines at 25 and the ticks, `unit` centred in the 20 x 20 box at
// (5, 5), the top labels from x = 30 + d top-aligned in the box to
// (124 + d, 24), and the left labels written downwards from y = 30 + d, one
// character under the other in the box from x = 5 to 29, each further
// character one line of the font used (its height - 2) lower.
//
// The texts are written in the painter's font, or in the largest smaller one
// in which they stay clear of the ticks: the unit inside its box, a label
// before the next full tick, the top labels above the short ticks (y = 15)
// and the left ones left of them (x = 15). Each text stands on a patch of
// the band's grey one pixel wider than its ink, so a tick half-way between
// two labels, which reaches further, stops short of it.
void paintRulers(QPainter& painter, const QSize& size, const QString& unit, int pixelLength, double scale);

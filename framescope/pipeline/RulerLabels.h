// The image views' rulers: their grey bands and the labels of the left one,
// written down its band one character under the other.
#pragma once

#include <QColor>

class QPainter;
class QStringList;

// The bands along the top and left edges.
inline const QColor kRulerBand{102, 102, 102};

// Writes label k of `labels` (d = 100 k) down the left ruler from 30 + d,
// one character under the other in the box from x = 5 to 29, each further
// character one line of the font used (its height - 2) lower. The font is
// the painter's, or the largest smaller one in which every label ends before
// the full tick at 125 + d and every character left of the short ticks
// (x = 15). Each character stands on a patch of the band's grey one pixel
// wider than its ink, so the tick half-way down, which starts at x = 10,
// stops short of a character instead of running through it.
void drawRulerLabelsDownwards(QPainter& painter, const QStringList& labels);

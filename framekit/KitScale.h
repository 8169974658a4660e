// The process-wide DPI scale, the kit's pixel metrics derived from it, and the
// scaling of the fixed pixel sizes of widget trees.
#pragma once

#include <vector>

class QLabel;
class QObject;
class QWidget;

struct KitMetrics {
  int titleBarHeight;
  int titleButtonSize;
  int titleIconSize;
  int resizeBorderWidth;
  int frameRadius;
};

// The metrics at a scale: the 1.0 set as it stands, any other scale truncated
// from 30/24/20/6/3 (so the icon is 24 at 1.0 but 20 x s elsewhere).
KitMetrics kitMetricsFor(double scale);

// The scale step for a logical dots-per-inch value: 1.0, 1.25, 1.5, 1.75 or 2.0.
double dpiScaleFor(double logicalDpi);

// Computed once from the primary screen and never again.
double getDpiScale();

// Computed once, at the first call (the first title bar), from getDpiScale().
const KitMetrics& kitMetrics();

void scaleWidgetSize(QWidget* widget);
void scaleWidgetTree(QObject* object);

// One fixed width for all `labels`: `minimum`, or what the widest text needs
// in its font, so that no text is cut and the controls beside them line up.
// Called again after the texts change.
void fitLabelWidths(const std::vector<QLabel*>& labels, int minimum);

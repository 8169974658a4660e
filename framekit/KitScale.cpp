/*
 * Turns the primary screen's logical DPI into one stepped scale, cached with its metrics for the
 * life of the process, and multiplies widgets' fixed pixel sizes by it. The first call settles the
 * scale, so the application object and its screen must exist by then.
 */
#include "KitScale.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

KitMetrics kitMetricsFor(double s) {
  if (s == 1.0) return {30, 24, 24, 6, 3};
  // At 1.25 this gives 37, 30, 25, 7 and 3.
  auto t = [s](int base) { return static_cast<int>(std::trunc(base * s)); };
  return {t(30), t(24), t(20), t(6), t(3)};
}

double dpiScaleFor(double dpi) {
  const double x = dpi / 96.0;
  // Each bound belongs to the next step up: 120 dpi is 1.25 exactly and stays there, while 134.4
  // dpi (1.4) gives 1.5.
  if (x < 1.1) return 1.0;
  if (x < 1.4) return 1.25;
  if (x < 1.6) return 1.5;
  if (x < 1.8) return 1.75;
  return 2.0;
}

double getDpiScale() {
  static const double scale = [] {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? dpiScaleFor(screen->logicalDotsPerInch()) : 1.0;
  }();
  return scale;
}

const KitMetrics& kitMetrics() {
  static const KitMetrics metrics = kitMetricsFor(getDpiScale());
  return metrics;
}

namespace {
// Scaled sizes can pass Qt's largest widget size; Qt clamps them back.
int scaled(int v, double s) {
  // Rounds up, so 101 at 1.25 becomes 127.
  return static_cast<int>(std::min(std::ceil(v * s), double(QWIDGETSIZE_MAX)));
}
QSize scaled(QSize size, double s) { return {scaled(size.width(), s), scaled(size.height(), s)}; }
}  // namespace

void scaleWidgetSize(QWidget* w) {
  const double s = getDpiScale();
  w->setMaximumSize(scaled(w->maximumSize(), s));
  w->setMinimumSize(scaled(w->minimumSize(), s));
  w->resize(scaled(w->size(), s));
}

// Call once per tree: a second pass would multiply the sizes again. Children that are not widgets,
// such as layouts, end the descent.
void scaleWidgetTree(QObject* object) {
  if (!object || !object->isWidgetType() || getDpiScale() == 1.0) return;
  scaleWidgetSize(static_cast<QWidget*>(object));
  for (QObject* child : object->children()) scaleWidgetTree(child);
}

void fitLabelWidths(const std::vector<QLabel*>& labels, int minimum) {
  int width = minimum;
  for (QLabel* l : labels) width = std::max(width, l->sizeHint().width());
  for (QLabel* l : labels) l->setFixedWidth(width);
}

#include "ViewRulers.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSize>

#include "FittingFont.h"

namespace {

// Where the short ticks begin, seen from the band's outer edge; the length
// of a label's room before the next full tick.
constexpr int kShortTicks = 15, kLabelRoom = 95;

// `text` aligned in `box` as `flags` say, on a patch of the band's grey one
// pixel wider than its ink, with the painter's font.
void drawOnBand(QPainter& painter, const QRect& box, int flags, const QString& text) {
  const QFontMetrics metrics = painter.fontMetrics();
  const QRect line = painter.boundingRect(box, flags, text);  // the advance and line height
  const QRect ink = metrics.boundingRect(text).translated(line.left(), line.top() + metrics.ascent());
  painter.fillRect(ink.adjusted(-1, -1, 1, 1), kRulerBand);
  painter.drawText(box, flags, text);
}

// The ink's right or bottom edge plus its patch and a free pixel must stay
// before `limit`.
bool clearBefore(int edge, int limit) { return edge + 2 < limit; }

void drawLabelsAcross(QPainter& painter, const QStringList& labels) {
  painter.setFont(fittingFont(painter.font(), [&](const QFont& f) {
    const QFontMetrics m(f);
    for (const QString& label : labels) {
      const QRect ink = m.boundingRect(label);
      if (!clearBefore(m.ascent() + ink.bottom(), kShortTicks) || !clearBefore(ink.right(), kLabelRoom))
        return false;
    }
    return true;
  }));
  for (int k = 0; k < labels.size(); ++k)
    drawOnBand(painter, QRect(QPoint(100 * k + 30, 0), QPoint(100 * k + 124, 24)), Qt::AlignLeft | Qt::AlignTop,
               labels[k]);
}

void drawLabelsDownwards(QPainter& painter, const QStringList& labels) {
  constexpr int kLeft = 5;
  painter.setFont(fittingFont(painter.font(), [&](const QFont& f) {
    const QFontMetrics m(f);
    const int line = m.height() - 2;
    if (line <= 0) return false;
    for (const QString& label : labels) {
      if (label.size() * line >= kLabelRoom) return false;
      for (const QChar c : label)
        if (!clearBefore(kLeft + m.boundingRect(c).right(), kShortTicks)) return false;
    }
    return true;
  }));
  const int line = painter.fontMetrics().height() - 2;
  for (int k = 0; k < labels.size(); ++k) {
    int y = 30 + 100 * k;
    for (const QChar c : labels[k]) {
      drawOnBand(painter, QRect(QPoint(kLeft, y), QPoint(29, y + 99)), Qt::AlignLeft | Qt::AlignTop, QString(c));
      y += line;
    }
  }
}

}  // namespace

QStringList rulerLabels(int length, int pixelLength, double scale) {
  QStringList labels;
  if (length < 26) return labels;
  for (int k = 0; k < (length - 26) / 100 + 1; ++k)
    labels << QString::asprintf("%.2f", pixelLength * k * 100 / scale);
  return labels;
}

void paintRulers(QPainter& painter, const QSize& size, const QString& unit, int pixelLength, double scale) {
  const int w = size.width(), h = size.height();
  painter.save();
  painter.fillRect(QRect(0, 0, w, 25), kRulerBand);
  painter.fillRect(QRect(0, 0, 25, h), kRulerBand);
  painter.setPen(Qt::white);
  const auto reach = [](int d) { return d % 100 == 0 ? 0 : d % 50 == 0 ? 10 : kShortTicks; };
  painter.drawLine(0, 25, w, 25);
  for (int x = 25; x < w; x += 10) painter.drawLine(x, 25, x, reach(x - 25));
  painter.drawLine(25, 0, 25, h);
  for (int y = 25; y < h; y += 10) painter.drawLine(25, y, reach(y - 25), y);
  const QFont font = painter.font();
  const QRect unitBox(5, 5, 20, 20);
  painter.setFont(fittingFont(font, [&](const QFont& f) {
    return unitBox.contains(QFontMetrics(f).boundingRect(unitBox, Qt::AlignCenter, unit));
  }));
  drawOnBand(painter, unitBox, Qt::AlignCenter, unit);
  painter.setFont(font);
  drawLabelsAcross(painter, rulerLabels(w, pixelLength, scale));
  painter.setFont(font);
  drawLabelsDownwards(painter, rulerLabels(h, pixelLength, scale));
  painter.restore();
}

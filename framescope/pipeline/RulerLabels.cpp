#include "RulerLabels.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace {

// x of the characters' box and of the short ticks; the row of a label's
// next full tick, from the label's top (30 pixels below its own).
constexpr int kLeft = 5, kShortTicks = 15, kNextFullTick = 95;
constexpr int kSmallestPixels = 6;

bool labelsFit(const QFont& font, const QStringList& labels) {
  const QFontMetrics metrics(font);
  const int line = metrics.height() - 2;
  if (line <= 0) return false;
  for (const QString& label : labels) {
    if (label.size() * line >= kNextFullTick) return false;
    for (const QChar c : label)  // the ink, its grey patch and a free column
      if (kLeft + metrics.boundingRect(c).right() + 2 >= kShortTicks) return false;
  }
  return true;
}

QFont labelFont(QFont font, const QStringList& labels) {
  for (int pixels = QFontInfo(font).pixelSize(); pixels > kSmallestPixels; --pixels) {
    font.setPixelSize(pixels);
    if (labelsFit(font, labels)) return font;
  }
  font.setPixelSize(kSmallestPixels);
  return font;
}

}  // namespace

void drawRulerLabelsDownwards(QPainter& painter, const QStringList& labels) {
  painter.save();
  painter.setFont(labelFont(painter.font(), labels));
  const QFontMetrics metrics = painter.fontMetrics();
  const int line = metrics.height() - 2;
  for (int k = 0; k < labels.size(); ++k) {
    int y = 30 + 100 * k;
    for (const QChar c : labels[k]) {
      // Top-left alignment puts the baseline one ascent below the box's top.
      const QRect ink = metrics.boundingRect(c).translated(kLeft, y + metrics.ascent());
      painter.fillRect(ink.adjusted(-1, -1, 1, 1), kRulerBand);
      painter.drawText(QRect(QPoint(kLeft, y), QPoint(29, y + 99)), Qt::AlignLeft | Qt::AlignTop,
                       QString(c));
      y += line;
    }
  }
  painter.restore();
}

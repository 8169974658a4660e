// The left ruler of an image view as painted: its labels, written down the
// grey band one character under the other, must be readable.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>

// `shot` holds the view from its top-left corner; `texts` the labels for
// d = 0, 100, ... Each label lies between the full ticks at 25 + d and
// 125 + d, its characters stand apart (one run of lit rows each), and no
// tick touches it. Along the left band the ticks run every 10 rows from the
// base line at x = 25 towards the edge: to 0 every 100 rows, to 10 every 50,
// else to 15.
inline void ExpectRulerLabelsReadable(const QImage& shot, const QStringList& texts) {
  const int band = QColor(102, 102, 102).lightness();
  auto lit = [&](int x, int y) { return shot.pixelColor(x, y).lightness() > band + 40; };
  // Where the lit run of a tick row that ends at the base line begins.
  auto runStart = [&](int y) {
    int x = 24;
    while (x >= 0 && lit(x, y)) --x;
    return x + 1;
  };
  int checked = 0;
  for (int k = 0; k < texts.size() && 125 + 100 * k < shot.height(); ++k, ++checked) {
    const int top = 26 + 100 * k, bottom = 124 + 100 * k;
    int runs = 0;
    bool inRun = false;
    for (int y = top; y <= bottom; ++y) {
      const bool tickRow = (y - 25) % 10 == 0;
      const int end = tickRow ? runStart(y) - 1 : 25;
      bool inked = false;
      for (int x = 0; x < end; ++x) inked = inked || lit(x, y);
      runs += inked && !inRun;
      inRun = inked;
      if (!tickRow) continue;
      const int nominal = (y - 25) % 50 == 0 ? 10 : 15;
      EXPECT_GE(runStart(y), nominal) << "label " << k << " runs into the tick of row " << y;
      for (int dy : {-1, 1})
        for (int x = runStart(y) - 1; x < 25; ++x)
          EXPECT_FALSE(lit(x, y + dy)) << "label " << k << " touches the tick of row " << y << " at x " << x;
    }
    for (int y : {top, bottom})
      for (int x = 0; x < 25; ++x) EXPECT_FALSE(lit(x, y)) << "label " << k << " touches a full tick";
    EXPECT_EQ(runs, texts[k].size()) << "characters of \"" << texts[k].toStdString() << "\" run together";
  }
  EXPECT_GE(checked, 2) << "the view shows two whole labels";
}

// The rulers of an image view as painted: their texts must be readable.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>

// `shot` holds the view from its top-left corner; `down` the left ruler's
// labels for d = 0, 100, ... Along each band the ticks run every 10 pixels
// from the base line at 25 towards the edge: to 0 every 100 pixels, to 10
// every 50, else to 15. Every label lies between the full ticks at 25 + d
// and 125 + d and no tick touches it; the unit in the corner keeps clear of
// both base lines; the left labels' characters stand apart (one run of lit
// rows each).
inline void ExpectRulersReadable(const QImage& shot, const QStringList& down) {
  const int band = QColor(102, 102, 102).lightness();
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "left ruler" : "top ruler");
    // `along` the band from its start, `across` from the view's edge.
    auto lit = [&](int along, int across) {
      return (left ? shot.pixelColor(across, along) : shot.pixelColor(along, across)).lightness() > band + 40;
    };
    const int length = left ? shot.height() : shot.width();
    // Where the lit run of a tick that ends at the base line begins.
    auto runStart = [&](int along) {
      int across = 24;
      while (across >= 0 && lit(along, across)) --across;
      return across + 1;
    };
    int whole = 0;
    for (int k = 0; 125 + 100 * k < length; ++k, ++whole) {
      const int first = 26 + 100 * k, last = 124 + 100 * k;
      int runs = 0, inked = 0;
      bool inRun = false;
      for (int along = first; along <= last; ++along) {
        const bool tick = (along - 25) % 10 == 0;
        const int end = tick ? runStart(along) - 1 : 25;
        bool text = false;
        for (int across = 0; across < end; ++across) text = text || lit(along, across);
        inked += text;
        runs += text && !inRun;
        inRun = text;
        if (!tick) continue;
        EXPECT_GE(runStart(along), (along - 25) % 50 == 0 ? 10 : 15) << "label " << k << " runs into the tick at " << along;
        for (int beside : {along - 1, along + 1})
          for (int across = runStart(along) - 1; across < 25; ++across)
            EXPECT_FALSE(lit(beside, across)) << "label " << k << " touches the tick at " << along;
      }
      EXPECT_GT(inked, 0) << "label " << k << " is written";
      for (int along : {first, last})
        for (int across = 0; across < 25; ++across) EXPECT_FALSE(lit(along, across)) << "label " << k << " touches a full tick";
      if (left && k < down.size()) {
        EXPECT_EQ(runs, down[k].size()) << "characters of \"" << down[k].toStdString() << "\" run together";
      }
    }
    EXPECT_GE(whole, 2) << "two whole labels shown";
    for (int along = 0; along < 25; ++along) EXPECT_FALSE(lit(along, 24)) << "the unit touches a base line";
  }
}

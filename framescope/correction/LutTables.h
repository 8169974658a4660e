// The three correction tables of the lookup-table dialog (the LUT as two
// vectors, the defect-pixel and flat-field lists as models) and what the
// dialog does to them: the transfer thread's entry reports, CSV import and
// export by tab.
#pragma once

#include <QPoint>
#include <vector>

#include "PointFile.h"
#include "ZunDataStatusModel.h"

enum LutTab { LutTabLut = 0, LutTabDefects = 1, LutTabFlatField = 2 };

struct LutTables {
  std::vector<int> lutIndex;
  std::vector<int> lutValue;
  ZunDataStatusModel defects{0, 0, 4};
  ZunDataStatusModel flatField{1, 0, 3};

  // One entry the thread moved: a defect added or written (status of its
  // record, or a new record), a defect removed, or a flat-field entry written.
  void applyEntryReport(int tab, bool removal, bool success, QPoint point);
  // The tab's table from a CSV point list; false (nothing changed) when empty.
  bool importPoints(int tab, const PointList& points);
  // The LUT tab exports the curve's points, which the dialog hands in.
  PointList exportPoints(int tab) const;

  static constexpr size_t kLargestLut = 65536;
};

/*
 * Changes the correction tables in answer to entry reports and CSV imports, and turns them back
 * into point lists. The defect and flat-field models are edited by copying their records, changing
 * the copy and handing it back inside a model reset. Only a status change on a known defect goes
 * straight to its row.
 */
#include "LutTables.h"

#include <algorithm>

namespace {

void showAll(ZunDataStatusModel& model, std::vector<DataRecord> records) {
  model.beginReset();
  // The size is read before the records are moved away.
  model.setRows(static_cast<int>(records.size()));
  model.setRecords(std::move(records));
  model.endReset();
}

}  // namespace

void LutTables::applyEntryReport(int tab, bool removal, bool success, QPoint point) {
  const auto same = [point](const DataRecord& r) {
    return r.first == point.x() && r.second == point.y();
  };
  if (tab == LutTabDefects) {
    std::vector<DataRecord> records = defects.records();
    const auto found = std::find_if(records.begin(), records.end(), same);
    if (removal) {
      // A removal that failed, or one of a defect not listed, leaves the table and its view alone.
      if (!success || found == records.end()) return;
      records.erase(found);
    } else if (found != records.end()) {
      defects.setStatus(static_cast<int>(found - records.begin()), success ? 1 : -1);
      return;
    } else {
      records.push_back({point.x(), point.y(), 0});
    }
    showAll(defects, std::move(records));
    return;
  }
  std::vector<DataRecord> records = flatField.records();
  // For the flat field, x is the entry's index and y its new value. An index that is not in the
  // table is ignored.
  const auto found = std::find_if(records.begin(), records.end(),
                                  [&](const DataRecord& r) { return r.first == point.x(); });
  if (found == records.end()) return;
  found->second = point.y();
  showAll(flatField, std::move(records));
}

bool LutTables::importPoints(int tab, const PointList& points) {
  if (points.empty()) return false;
  if (tab == LutTabLut) {
    // Points past the limit are cut off: of 70000 points the first 65536 are kept.
    const size_t n = std::min(points.size(), kLargestLut);
    lutIndex.resize(n);
    lutValue.resize(n);
    for (size_t i = 0; i < n; ++i) {
      lutIndex[i] = points[i].first;
      lutValue[i] = points[i].second;
    }
    return true;
  }
  std::vector<DataRecord> records;
  for (const auto& [a, b] : points) records.push_back({a, b, 0});
  showAll(tab == LutTabDefects ? defects : flatField, std::move(records));
  return true;
}

PointList LutTables::exportPoints(int tab) const {
  PointList points;
  if (tab == LutTabLut) {
    // Stops at the shorter vector, so three indexes with two values give two points.
    for (size_t i = 0; i < lutIndex.size() && i < lutValue.size(); ++i)
      points.emplace_back(lutIndex[i], lutValue[i]);
    return points;
  }
  for (const DataRecord& r : (tab == LutTabDefects ? defects : flatField).records())
    points.emplace_back(r.first, r.second);
  return points;
}

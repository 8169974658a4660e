// What the flat-field pages of the line-scan families share: the LP filter
// switch (the camera keeps one width, 0 for off) and the reference levels,
// which count only while the calibration adjusts to them (mode 1). Both are
// rules of the line-scan page.
#pragma once

#include "linescan_page.h"

namespace sensorpanel {

struct FlatFieldIds {
  UINT lpCheck = 0;                     // "Enable LP Filter" (its key: kLowPassKey); 0: the page has none
  UINT lpWidthEdit = 0;
  UINT modeOff = 0, modeOn = 0;         // the calibration reference mode's radios ("ffcm")
  std::vector<std::string> references;  // keys of the reference levels
  bool enablesFromListing = false;      // as LineScanRules
};

// The key of the LP filter's check box: the page's own, never sent.
inline const char kLowPassKey[] = "LP Filter";
inline Field LowPassCheckRow(UINT id) { return CheckRow("Enable LP Filter", id, kLowPassKey); }

LineScanRules FlatFieldRules(const FlatFieldIds& ids);

class CFlatFieldPage : public CLineScanPage {
 public:
  CFlatFieldPage(const PageTable& table, std::string pageClass, const FlatFieldIds& ids)
      : CLineScanPage(table, std::move(pageClass), FlatFieldRules(ids)) {}
};

}  // namespace sensorpanel

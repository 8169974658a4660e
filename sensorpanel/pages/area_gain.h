// The gain, offset and tap-balance pages of families 12, 14 and 49 and the
// Cam14 General page: analog gain and offset per tap with an edit for all
// taps, the tap-balance switch, values and calibrations.
#pragma once

#include "area_scan_pages.h"

namespace sensorpanel {

// Edits per tap: "All" (key angn / anos) and A..D (anga.. / anoa..).
// ids: edit, spin, Set of All, then of A, B, C, D.
std::vector<Field> TapGainRows(const std::vector<std::vector<UINT>>& ids);
std::vector<Field> TapOffsetRows(const std::vector<std::vector<UINT>>& ids);
// Balance gains "tbga".."tbgd" and offsets "tboa".."tbod" of the four taps.
std::vector<Field> BalanceRows(const char* label, const char* keyStem, const std::vector<std::vector<UINT>>& ids,
                               Range range);
// The tap-balance switch.
Field BalanceSwitchRow(std::vector<UINT> ids);
// A calibration pair: "Init" and "Exec" send key=0 and key=1 (8000 ms), then the listing.
std::vector<Field> CalibrationRows(const char* key, UINT init, UINT exec);
// The same with Exec beside Init on one row.
// Init and Exec on one row, after the label.
std::vector<Field> PairedCalibrationRows(const char* key, UINT init, UINT exec, std::string label);

std::vector<Field> Concat(std::vector<std::vector<Field>> parts);

// A page whose "All" edits stand for every tap: the listing's tap A value
// shows in All, and an accepted All value becomes every tap's. The
// tap-balance switch enables the calibration buttons where the page says.
class CTapGainPage : public CAreaPage {
 public:
  CTapGainPage(const PageTable& table, std::string pageClass, std::vector<UINT> switchedButtons);

 protected:
  void AfterRead() override;
  void Accepted(const Field& field) override;

 private:
  void EnableCalibration();
  std::vector<UINT> m_switched;
};

}  // namespace sensorpanel
